#pragma once

#include <QString>
#include <QStringList>

#include "collection/CollectionFile.h"

// Lists written as fixtures, and as another program writes them, by tests
// and the benchmarks: over whatever stands there, asking nothing, as the
// program writes a list (the program itself writes over a list only through
// WriteAsDecided). True where written; *error and *written as
// WriteCollectionLinesOver gives them.
namespace hoardlin {

inline bool WriteCollectionLines(const QString &path, const QStringList &items, QString *error = nullptr,
                                 FileStamp *written = nullptr)
{
    return WriteCollectionLinesOver(path, items, std::nullopt, error, written) == WriteOver::Written;
}

inline bool WriteCollectionText(const QString &path, const QString &text, QString *error = nullptr,
                                FileStamp *written = nullptr)
{
    return WriteCollectionTextOver(path, text, std::nullopt, error, written) == WriteOver::Written;
}

} // namespace hoardlin
