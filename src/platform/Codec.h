#pragma once

#include <QByteArray>
#include <QString>

namespace hoardlin {

// Every data file is Windows-1252. All 256 bytes decode; the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1
// control of the same number, so they come back unchanged on the next write.
// A character the code page cannot hold is written as "?".
QString decodeWindows1252(const QByteArray &bytes);
QByteArray encodeWindows1252(const QString &text);

} // namespace hoardlin
