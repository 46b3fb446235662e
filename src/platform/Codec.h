#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace hoardlin {

// Every data file is Windows-1252. All 256 bytes decode; the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1
// control of the same number, so they come back unchanged on the next write.
// A character the code page cannot hold is written as "?".
QString decodeWindows1252(const QByteArray &bytes);
QByteArray encodeWindows1252(const QString &text);

// Every line's bytes, as encodeWindows1252 gives them, each followed by CR LF.
QByteArray encodeWindows1252Lines(const QStringList &lines);

// Whether the text comes back unchanged from a write and a read: every
// character is one the code page holds.
bool heldByWindows1252(QStringView text);

} // namespace hoardlin
