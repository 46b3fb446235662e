// A new file's naming in place of the file it replaces: by a swap of names
// where the file system swaps them, else by a move aside; what a take-back
// keeps is named.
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

// Why nothing was written where what a write leaves under a working name
// stays there, as the gate of removeLeftover keeps it: the list as it
// stood before (moved aside), or another program's version of it.
QString keptBesideReason(const WriteWay &way, const QByteArray &kept, bool listAsItWas)
{
    if (way.kept)
        way.kept->append(kept);
    return (listAsItWas ? QStringLiteral("Another program changed it while it was being saved, and the list as it "
                                         "stood before could not be put back in its place: it is kept beside it, "
                                         "as %1. The next start offers it back where it holds lines that the file "
                                         "does not.")
                        : QStringLiteral("Another program changed it while it was being saved, and its version could "
                                         "not be put back in its place: it is kept beside it, as %1. The next start "
                                         "offers it back where it holds lines that the file does not."))
        .arg(QFile::decodeName(kept));
}

// What a take-back kept beside the list, under working names (`kept`): the
// versions of the moment the new bytes stood in its place, which the gate
// kept, each named. Empty where it kept none.
QString keptAfterTakeBack(const WriteWay &way, const QList<QByteArray> &kept)
{
    if (way.kept)
        way.kept->append(kept);
    if (kept.isEmpty())
        return {};
    if (kept.size() == 1)
        return QStringLiteral("The version another program wrote in that moment is kept beside it, as %1. The next "
                              "start offers it back where it holds lines that the file does not.")
            .arg(QFile::decodeName(kept[0]));
    QStringList names;
    for (const QByteArray &name : kept)
        names.append(QFile::decodeName(name));
    const QString last = names.takeLast();
    return QStringLiteral("The versions another program wrote in that moment are kept beside it, as %1 and %2. The "
                          "next start offers each back where it holds lines that the file does not.")
        .arg(names.join(QStringLiteral(", ")), last);
}

// Where the way asks for it, the bytes of the version that took the file's
// name back from the new file (open as `handle`), as they stand now.
void tellTakenBackOver(const WriteWay &way, int handle)
{
    if (!way.takenBackOver)
        return;
    QString unread;
    if (handle < 0 || !readAll(handle, *way.takenBackOver, &unread))
        way.takenBackOver->clear();
}

// Names the new file `working` where no file stands under `name` any more
// (it went since the walk: it holds no one's lines), replacing nothing.
Replaced nameWhereNoneStands(const NewFile &file, const QByteArray &name, QString *reason)
{
    if (giveName(file.folder(), file.working(), name, Naming::ReplacingNothing))
        return Replaced::Done;
    if (errno == EEXIST)
        return Replaced::Changed;
    *reason = systemError();
    return Replaced::Failed;
}

// Where names cannot be swapped: the old file is moved aside under a working
// name (the program's), looked at there, and the new file named with a
// rename that replaces nothing. Where it is not what was decided on, it goes
// back, replacing nothing. Once the new file has the name, the old one is
// looked at again (another writer that holds it open writes into it there);
// written into, it takes its name back: the new file is first moved off the
// name under a working name of its own, so that no rename replaces anything.
// Whatever stays aside (the old file, where its name was taken meanwhile;
// the new file taken back) goes only through removeLeftover's gate: the old
// one only where its entries stand in what holds the name, or once the new
// file holds the name in its place; the new one only where it holds exactly
// the new bytes or its entries stand in the list.
Replaced nameOverMovingAside(NewFile &file, const QByteArray &name, const FileStamp &decidedOn, const WriteWay &way,
                             QString *reason)
{
    const EntriesStandIn &entries = way.entriesStandIn;
    const int folder = file.folder();
    const QByteArray &working = file.working();
    const QByteArray &bytes = file.bytes();
    const struct stat &made = file.made();
    const QByteArray aside = freeWorkingName(folder, name);
    if (!giveName(folder, name, aside, Naming::ReplacingNothing)) {
        if (errno != ENOENT) {
            *reason = systemError();
            return Replaced::Refused; // written in place, as a file that cannot be replaced is
        }
        return nameWhereNoneStands(file, name, reason);
    }
    step(testSeams().afterSwap);
    const FileHandle moved = openChild(folder, aside, Access::Read);
    struct stat looked {};
    const bool decided = moved.isOpen() && holdsDecided(moved.get(), decidedOn, nullptr, &looked);
    // The old file stays aside where its name could not be given back to
    // it: it goes only where the gate lets it, else it is named.
    const auto asideStays = [&](Replaced otherwise) {
        if (removeLeftover(folder, aside, name, entries, {}, false) == LeftoverFate::Removed)
            return otherwise;
        *reason = keptBesideReason(way, aside, true);
        return Replaced::Failed;
    };
    if (!decided)
        return giveName(folder, aside, name, Naming::ReplacingNothing) ? Replaced::Changed
                                                                        : asideStays(Replaced::Changed);
    if (!giveName(folder, working, name, Naming::ReplacingNothing)) {
        const int failed = errno;
        if (failed != EEXIST) {
            const QString why = systemError(failed);
            if (giveName(folder, aside, name, Naming::ReplacingNothing)) {
                *reason = why;
                return Replaced::Failed;
            }
            return asideStays(Replaced::Failed);
        }
        // A file appeared under the name meanwhile: it stays, and so does
        // the old one, unless every entry of it stands in that file.
        return asideStays(Replaced::Changed);
    }
    step(testSeams().afterMovedAsideNaming);
    // Named: the old file goes as decided, where it is still as looked at.
    OwnContent replaced;
    replaced.decidedOn = &decidedOn;
    replaced.known = &looked;
    if (stillAsLooked(moved.get(), looked) &&
        removeLeftover(folder, aside, name, entries, replaced, false) == LeftoverFate::Removed)
        return Replaced::Done;
    // Written into where it stands aside: it takes its name back from the
    // new file, as long as the new file still has it.
    const std::optional<struct stat> named = infoAt(folder, name);
    const QByteArray withdrawn = freeWorkingName(folder, name);
    file.passed(); // it holds the name, or another file took it from it
    if (!named || !sameFile(*named, made) || !giveName(folder, name, withdrawn, Naming::ReplacingNothing)) {
        // Where nothing stands under the name now (another program took
        // the new file away), the list moved aside takes it back; where
        // another file does, the list stays aside, for a start to offer.
        if (!infoAt(folder, name) && giveName(folder, aside, name, Naming::ReplacingNothing)) {
            tellTakenBackOver(way, moved.get());
            return Replaced::TakenBack;
        }
        *reason = keptAfterTakeBack(way, {aside});
        return Replaced::TakenBack;
    }
    const bool back = giveName(folder, aside, name, Naming::ReplacingNothing);
    if (back)
        tellTakenBackOver(way, moved.get());
    OwnContent own;
    own.bytes = &bytes;
    own.known = &made;
    QList<QByteArray> kept;
    if (removeLeftover(folder, withdrawn, name, entries, own, false) != LeftoverFate::Removed)
        kept.append(withdrawn);
    if (!back)
        kept.append(aside);
    *reason = keptAfterTakeBack(way, kept);
    return Replaced::TakenBack;
}

// Gives the new file `working` the name `name` in place of the file there
// (`old`, as the write's walk held it), as long as that file still holds what
// the decision was made on: where names can be swapped in one step, they
// are, and what was swapped out is looked at (swapped back where it is not
// what was decided on, or was written into meanwhile); elsewhere, see
// nameOverMovingAside. `made` is the new file as made, holding `bytes`.
Replaced nameOverDecided(NewFile &file, const QByteArray &name, const HeldFile &old, const FileStamp &decidedOn,
                         const WriteWay &way, QString *reason)
{
    const EntriesStandIn &entries = way.entriesStandIn;
    const int folder = file.folder();
    const QByteArray &working = file.working();
    // Held locked while it stands under the working name, so that no
    // clean-up takes it meanwhile (see removeWorkingFileUnlessHeld); and
    // looked at right before the swap, which moves its status time.
    if (old.readable.isOpen())
        tryLockExclusive(old.readable.get());
    // (Where it cannot be looked at, its bytes tell.)
    struct stat beforeSwap {};
    if (const std::optional<struct stat> looked = infoOf(old.held.get()))
        beforeSwap = *looked;
    step(testSeams().beforeSwap);
    if (giveName(folder, working, name, Naming::Exchanging)) {
        step(testSeams().afterSwap);
        // What stands under the working name now is the old file; from here
        // on, only the gate removes what stands there.
        file.passed();
        const FileHandle swapped = openChild(folder, working, Access::Read);
        struct stat looked {};
        OwnContent replaced;
        replaced.decidedOn = &decidedOn;
        replaced.known = &looked;
        if (swapped.isOpen() && holdsDecided(swapped.get(), decidedOn, &beforeSwap, &looked) &&
            stillAsLooked(swapped.get(), looked) &&
            removeLeftover(folder, working, name, entries, replaced, false) == LeftoverFate::Removed)
            return Replaced::Done;
        // Another writer's lines came in: their file takes its name back,
        // and what the swap back puts under the working name goes only
        // through the gate: where it is the new file, as made (its device,
        // number, size and last write), or holds exactly the new bytes, or
        // every entry of it stands in the list; another writer's file that
        // took the name meanwhile stays there, for a start to offer back.
        if (giveName(folder, working, name, Naming::Exchanging)) {
            tellTakenBackOver(way, swapped.get());
            OwnContent own;
            own.bytes = &file.bytes();
            own.known = &file.made();
            if (removeLeftover(folder, working, name, entries, own, false) != LeftoverFate::Removed)
                *reason = keptAfterTakeBack(way, {working});
            return Replaced::TakenBack;
        }
        *reason = keptBesideReason(way, working, false);
        return Replaced::Failed;
    }
    if (errno == ENOENT)
        return nameWhereNoneStands(file, name, reason);
    if (!exchangeUnsupported(errno)) {
        *reason = systemError();
        return Replaced::Refused; // written in place, as a file that cannot be replaced is
    }
    return nameOverMovingAside(file, name, decidedOn, way, reason);
}

// A new file beside the file's name (under its working name), given all it
// is to have, filled and synced, then named: in place of the old file
// (`old`, as the write's walk held it), where there is one, else never in
// place of anything; with the way's decidedOn, only as long as the old file
// still holds what the decision was made on (see nameOverDecided). Then the
// folder is synced (where it could not be, *unsynced says why).
Replaced replaceThroughNewFile(const WriteTarget &target, const QByteArray &bytes, const HeldFile *old,
                               const WriteWay &way, QString *reason, QString *unsynced, FileStamp *written)
{
    NewFile file(target, bytes);
    if (!file.make(old, way, reason))
        // A file that cannot be made or given the old one's rights beside
        // it: written in place (a folder that refuses the new file, rights
        // it cannot be given); a file that is new is not written.
        return old ? Replaced::Refused : Replaced::Failed;
    if (!file.fill(reason))
        return Replaced::Failed;
    // The new file is whole and on the disk; only its name can fail now.
    beforeReplacing();
    const QByteArray &name = target.file.name;
    if (old && way.decidedOn) {
        const Replaced named = nameOverDecided(file, name, *old, *way.decidedOn, way, reason);
        if (named != Replaced::Done)
            return named;
    } else if (!giveName(file.folder(), file.working(), name, old ? Naming::Replacing : Naming::ReplacingNothing)) {
        const int failed = errno;
        *reason = systemError(failed);
        // A file that appeared where none was decided on was not decided on.
        return old ? Replaced::Refused : way.decidedOn && failed == EEXIST ? Replaced::Changed : Replaced::Failed;
    }
    file.commit(written, unsynced);
    return Replaced::Done;
}

} // namespace hoardlin::writing
