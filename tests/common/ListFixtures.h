#pragma once

#include <QString>
#include <QStringList>

#include "collection/CollectionFile.h"
#include "collection/SafetyCopies.h"
#include "disk/Writer.h"
#include "platform/Codec.h"

// Lists written as fixtures, and as another program writes them, by tests
// and the benchmarks: over whatever stands there, asking nothing, as the
// program writes a list (the program itself writes over a list only through
// WriteAsDecided), and past the read bound too, as another program may (see
// PastTheReadBound). True where written; *error and *written as
// WriteCollectionLinesOver gives them.
namespace hoardlin {

inline bool WriteCollectionLines(const QString &path, const QStringList &items, QString *error = nullptr,
                                 FileStamp *written = nullptr)
{
    return writeFileOver(path, encodeWindows1252Lines(items), WayWithSafetyCopies(), error, written) ==
        WriteOver::Written;
}

inline bool WriteCollectionText(const QString &path, const QString &text, QString *error = nullptr,
                                FileStamp *written = nullptr)
{
    return writeFileOver(path, encodeWindows1252(text), WayWithSafetyCopies(), error, written) == WriteOver::Written;
}

} // namespace hoardlin
