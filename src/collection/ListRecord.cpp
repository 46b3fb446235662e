/*
 * Turns a ListSeen into its one-line record and back, and tells whether a list may have gained
 * lines; the written forms and the reader must match, so a change to one needs the same change to
 * the other.
 */
#include "collection/ListRecord.h"

#include <QList>

namespace hoardlin {

namespace {

const QByteArray kNoFile = QByteArrayLiteral("list none\n");
const QByteArray kUnknown = QByteArrayLiteral("list unknown\n");

} // namespace

QByteArray listSeenLine(const ListSeen &seen)
{
    // A stamp of a file with a negative size, as unknownListStamp makes, is written as unknown
    // too, so it reads back as nothing rather than as that stamp.
    if (!seen || (seen->exists && seen->size < 0))
        return kUnknown;
    if (!seen->exists)
        return kNoFile;
    return "list " + QByteArray::number(seen->size) + ' ' + QByteArray::number(seen->digest[0], 16) + ' ' +
        QByteArray::number(seen->digest[1], 16) + '\n';
}

std::optional<ListSeen> readListSeenLine(const QByteArray &line)
{
    // The outer optional says the line was understood; an inner nothing says the list was not
    // known.
    if (line == kUnknown)
        return ListSeen();
    if (line == kNoFile)
        return ListSeen(FileStamp());
    if (!line.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> parts = line.chopped(1).split(' ');
    if (parts.size() != 4 || parts[0] != "list")
        return std::nullopt;
    bool ok[3] = {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = parts[1].toLongLong(&ok[0]);
    stamp.digest = {parts[2].toULongLong(&ok[1], 16), parts[3].toULongLong(&ok[2], 16)};
    if (!ok[0] || !ok[1] || !ok[2] || stamp.size < 0)
        return std::nullopt;
    return ListSeen(stamp);
}

bool listChangedSince(const ListSeen &seen, const ListSeen &now)
{
    // An absent or empty list comes first: it holds no lines, so this is false even where `seen`
    // is not known.
    if (now && (!now->exists || now->size == 0))
        return false;
    if (!seen || !now)
        return true;
    return !seen->exists || now->size != seen->size || now->digest != seen->digest;
}

FileStamp unknownListStamp()
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = -1;
    return stamp;
}

} // namespace hoardlin
