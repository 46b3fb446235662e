// The one gate every leftover of a write is removed through.
#include "disk/WriterParts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Locks.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"
#include "disk/Users.h"

namespace hoardlin::writing {

// Passes the new versions that earlier writes kept beside the list named
// `listName` in `folder` (see keptBeside), all but `kept`, through the gate:
// each goes only where every entry of it stands in `kept` (the version kept
// now), or, without one, in the list; so no more than one stays.
void dropEarlierKeptBeside(int folder, const QByteArray &listName, const QByteArray &kept, const WriteWay &way)
{
    for (const QByteArray &name : namesInFolder(folder)) {
        if (name == kept || fileOfWorkingName(name) != listName)
            continue;
        const FileHandle file = openChild(folder, name, Access::Read);
        if (file.isOpen() && isKeptBesideFile(file.get(), name))
            removeLeftover(folder, name, kept.isEmpty() ? listName : kept, way.entriesStandIn);
    }
}

} // namespace hoardlin::writing

namespace hoardlin {

using namespace writing;

LeftoverFate removeLeftover(int folder, const QByteArray &name, const QByteArray &listName,
                            const EntriesStandIn &entriesStandIn, const OwnContent &own, bool takeLock)
{
    const FileHandle file = openChild(folder, name, Access::Read);
    if (!file.isOpen())
        return errno == ENOENT || errno == ELOOP ? LeftoverFate::LeftAlone : LeftoverFate::Kept;
    const std::optional<struct stat> first = infoOf(file.get());
    // A file with another name too is no save's leftover (a save's working
    // file never has one): whatever it is, it is not the program's to take.
    if (!first || !S_ISREG(first->st_mode) || first->st_nlink > 1)
        return LeftoverFate::LeftAlone;
    if (takeLock && !tryLockExclusive(file.get()))
        return LeftoverFate::LeftAlone;
    const struct stat *known = own.known;
    bool goes = known && sameFile(*first, *known) && first->st_size == known->st_size &&
        nanoseconds(first->st_mtim) == nanoseconds(known->st_mtim);
    if (!goes) {
        QByteArray held;
        QString unread;
        if (!readAll(file.get(), held, &unread))
            return LeftoverFate::Kept;
        const auto standsIn = [&] {
            const std::optional<QByteArray> list = readOrdinaryFileAt(folder, listName);
            if (entriesStandIn)
                return entriesStandIn(held, list.value_or(QByteArray()));
            return held.isEmpty() || (list && *list == held);
        };
        goes = (own.bytes && (held == *own.bytes || (own.orPart && own.bytes->startsWith(held)))) ||
            (own.decidedOn && own.decidedOn->exists && held.size() == own.decidedOn->size &&
             stampOfBytes(held).digest == own.decidedOn->digest) ||
            standsIn();
    }
    // Still the file read, unchanged, under its name.
    const std::optional<struct stat> now = infoOf(file.get());
    const std::optional<struct stat> named = infoAt(folder, name);
    if (!goes || !now || !untouchedBetween(*first, *now) || !named || !sameFile(*named, *first))
        return LeftoverFate::Kept;
    return removeName(folder, name) ? LeftoverFate::Removed : LeftoverFate::Kept;
}

} // namespace hoardlin
