// A write in place: the file itself written, cut and synced, its old bytes
// kept meanwhile; under a write lease where it has a second name.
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
#include "disk/SharedCopies.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"
#include "disk/Users.h"

namespace hoardlin::writing {

// Writes all the bytes at the start of an open file, cuts it there, then
// puts the data on the disk.
bool overwrite(int handle, const QByteArray &bytes, QString *reason)
{
    if (!writeFully(handle, bytes, reason))
        return false;
    if (::ftruncate(handle, off_t(bytes.size())) != 0 || syncData(handle) != 0) {
        *reason = systemError();
        return false;
    }
    return true;
}

// The file the target's walk found, opened to be written without following
// a link, as long as it is still the file held as `held`.
FileHandle reopenToWrite(const WriteTarget &target, const HeldFile &held, QString *reason)
{
    FileHandle handle = openChild(target.file.folder.get(), target.file.name, Access::ReadWrite);
    struct stat opened {};
    if (!handle.isOpen() || ::fstat(handle.get(), &opened) != 0) {
        *reason = systemError();
        return {};
    }
    if (opened.st_dev != held.info.st_dev || opened.st_ino != held.info.st_ino) {
        *reason = QStringLiteral("Another file took its place while it was being saved, so nothing was written.");
        return {};
    }
    return handle;
}

// After a write in place failed: the old bytes go back, and the copy with
// them; where they cannot, the copy stays and the message says where.
bool putBackAfterFailure(int handle, const QByteArray &old, const std::optional<OldBytesCopy> &copy,
                         QString *reason)
{
    QString ignored;
    const bool putBack = overwrite(handle, old, &ignored);
    if (!copy)
        return putBack;
    if (putBack)
        copy->remove();
    else
        *reason += QStringLiteral("\nIts old content could not be put back; a copy of it is kept in ") +
            QDir::toNativeSeparators(shownPath(copy->path));
    return putBack;
}

WriteOver keptBeside(const WriteTarget &target, const QByteArray &bytes, const WriteWay &way, int refusal,
                     QString *reason);

// How long a write in place waits for another program to be done with the
// file (an editor's save: an open, a write, a close) before it goes on.
constexpr int kWaitForOthersMs = 2000;

// How many times a write in place under a lease lets another program's open
// through (one that only reads it, say) and goes on, before it gives up.
constexpr int kOpenedTries = 8;

// Waits, at most kWaitForOthersMs, until no one else has the file open (a
// lease would be granted); false where someone still has. The way's
// whileWaiting is called meanwhile, told what it waits for.
bool waitUntilOpenNowhereElse(int handle, const WriteWay &way, const QByteArray &name)
{
    const QDeadlineTimer until(kWaitForOthersMs);
    const qint64 started = QDeadlineTimer::current().deadline();
    const QString waitingFor =
        QStringLiteral("Waiting for another program to close %1 before it is written…").arg(QFile::decodeName(name));
    for (;;) {
        if (WriteLease(handle).held())
            return true;
        if (until.hasExpired())
            return false;
        if (way.whileWaiting)
            way.whileWaiting(waitingFor,
                             std::chrono::milliseconds(QDeadlineTimer::current().deadline() - started));
        else
            ::usleep(2000);
    }
}

// Writes the file itself, so that it keeps all it is and every name it has
// (hard links); with `like`, it is first made no more open than that file.
// Its old bytes stand in a copy made by the way's copier (unless it writes
// without one) until the new ones are on the disk. With the way's decidedOn,
// the old bytes are compared with it first, and the file is looked at again
// right before it is cut.
// One try of rewriteInPlace: nothing where another program opened the file
// while it was written and left it as it was (it only read it): the old bytes
// are back, and it is tried again.
std::optional<WriteOver> rewriteInPlaceOnce(const WriteTarget &target, const HeldFile &held, const QByteArray &bytes,
                                            const WriteWay &way, const HeldFile *like, QString *reason,
                                            FileStamp *written)
{
    reason->clear();
    const FileHandle handle = reopenToWrite(target, held, reason);
    // Over what a decision was made on (a list), held for the program alone
    // while it is written: no other program's open (an editor's save that
    // cuts the file, say) lands inside the write. Where the system does not
    // grant that, nothing is written in place (see keptBeside), unless the
    // user agreed to write it all the same, looked at before the cut.
    std::optional<WriteLease> lease;
    if (handle.isOpen() && way.decidedOn && held.info.st_nlink > 1) {
        lease.emplace(handle.get());
        // Open elsewhere: a while for that program to be done with it.
        if (!lease->held() && lease->refusal() == EAGAIN &&
            waitUntilOpenNowhereElse(handle.get(), way, target.named.name))
            lease.emplace(handle.get());
        if (!lease->held()) {
            if (!way.unleased || !way.unleased->agreed)
                return keptBeside(target, bytes, way, lease->refusal(), reason);
            lease.reset();
        }
    }
    QByteArray old;
    if (!handle.isOpen() || !readAll(handle.get(), old, reason))
        return WriteOver::Failed;
    struct stat opened {};
    ::fstat(handle.get(), &opened);
    if (way.decidedOn && !holdsDecided(old, opened, *way.decidedOn))
        return WriteOver::ChangedSince;
    std::optional<OldBytesCopy> copy;
    if (way.inPlace == WriteWay::InPlace::AfterCopy) {
        const CopiedFile file{target.named.folder.get(), target.named.followed, QFile::decodeName(target.named.name),
                              opened, held.held.get()};
        copy = way.copier(file, old, bytes, reason);
        if (!copy)
            return WriteOver::Failed;
    }
    beforeReplacing();
    // Another writer's lines that came in while the copy was made are no
    // lines the decision was made on.
    if (way.decidedOn) {
        const std::optional<struct stat> now = infoOf(handle.get());
        if (!now || !untouchedBetween(opened, *now)) {
            if (copy)
                copy->remove();
            return WriteOver::ChangedSince;
        }
    }
    if (like && !matchRightsOf(handle.get(), *like, reason)) {
        *reason = QStringLiteral("It is written in place, and %1, so nothing was written.").arg(*reason);
        if (copy)
            copy->remove();
        return WriteOver::Failed;
    }
    if (!writeFully(handle.get(), bytes, reason)) {
        putBackAfterFailure(handle.get(), old, copy, reason);
        return WriteOver::Failed;
    }
    // Looked at once more right before the cut: another writer's bytes that
    // came in since the look before the write (an append lands past the
    // longer of the old bytes and the new) put the old bytes back, with
    // what came in after them, and it is decided again.
    if (way.decidedOn) {
        const std::optional<struct stat> wrote = infoOf(handle.get());
        step(testSeams().beforeCut);
        // Another program waits to open it (to save its own version over
        // it, say): the old bytes go back, whole, before it can, and it is
        // decided again once that program is done.
        // (An open to read breaks the lease too: it is never let in on a
        // file half written.)
        const bool opened = lease && lease->breakPending();
        const std::optional<struct stat> now = infoOf(handle.get());
        const qint64 end = std::max(qint64(old.size()), qint64(bytes.size()));
        const bool touched = !wrote || !now || qint64(wrote->st_size) != end || !untouchedBetween(*wrote, *now);
        if (opened && !touched) {
            if (!putBackAfterFailure(handle.get(), old, copy, reason)) {
                *reason = QStringLiteral("Another program opened it while it was being written.") +
                    (reason->isEmpty() ? QStringLiteral(" Its old content could not be put back.") : *reason);
                return WriteOver::Failed;
            }
            // Once that program is done with it, its bytes tell: changed,
            // it is decided again; as they were (it only read them), the
            // write goes on.
            lease.reset();
            waitUntilOpenNowhereElse(handle.get(), way, target.named.name);
            QByteArray after;
            QString unread;
            const std::optional<struct stat> seen = infoOf(handle.get());
            if (!readAll(handle.get(), after, &unread) || !seen || !holdsDecided(after, *seen, *way.decidedOn))
                return WriteOver::ChangedSince;
            return std::nullopt;
        }
        if (touched) {
            QByteArray after;
            QString unread;
            if (now && qint64(now->st_size) > end && !readAll(handle.get(), after, &unread))
                after.clear();
            if (!putBackAfterFailure(handle.get(), old + after.mid(end), copy, reason)) {
                *reason = QStringLiteral("Another program changed it while it was being written.") +
                    (reason->isEmpty() ? QStringLiteral(" Its old content could not be put back.") : *reason);
                return WriteOver::Failed;
            }
            return WriteOver::TakenBack;
        }
    }
    if (::ftruncate(handle.get(), off_t(bytes.size())) != 0 || syncData(handle.get()) != 0) {
        *reason = systemError();
        putBackAfterFailure(handle.get(), old, copy, reason);
        return WriteOver::Failed;
    }
    if (written)
        *written = stampOf(bytes, handle.get());
    if (copy)
        copy->remove(); // the new bytes are on the disk: closing cannot lose them
    return WriteOver::Written;
}

// Writes the file itself, in place (see rewriteInPlaceOnce), letting another
// program's open through and going on where that program left it as it was,
// at most kOpenedTries times.
WriteOver rewriteInPlace(const WriteTarget &target, const HeldFile &held, const QByteArray &bytes,
                         const WriteWay &way, const HeldFile *like, QString *reason, FileStamp *written)
{
    for (int tried = 0; tried < kOpenedTries; ++tried) {
        const std::optional<WriteOver> over = rewriteInPlaceOnce(target, held, bytes, way, like, reason, written);
        if (!over)
            continue;
        // A version an earlier write kept beside it goes, where the list
        // holds all of it now.
        if (*over == WriteOver::Written && way.decidedOn && held.info.st_nlink > 1)
            dropEarlierKeptBeside(target.file.folder.get(), target.file.name, {}, way);
        return *over;
    }
    *reason = QStringLiteral("Another program opened it each time it was about to be written (%1 times), and left "
                             "it as it was, so nothing was written. It was not changed.")
                  .arg(kOpenedTries);
    return WriteOver::Failed;
}

// Whether the start of the user who owns the list, another user, can offer
// back the version kept beside it under the working name `kept` in `folder`:
// only as a copy of another user that its folder may hold (see
// SharedCopiesRule), so with the list's group and mode exactly, one name
// and no access list but the one that rule trusts. A new file made in a
// folder a group shares is the group's alone (see giveFolderDefaults), so a
// list that every user may read is not matched, and that start leaves it
// alone: it is hers, and only her own start offers it then.
bool ownersStartOffers(int folder, const QByteArray &listName, const QByteArray &kept)
{
    HeldFile list;
    if (!holdFile(folder, listName, list) || list.info.st_uid == ::geteuid())
        return true; // her own list: her own start is its owner's
    const SharedCopiesRule rule(folder, list.info, list.held.get());
    const FileHandle file = openChild(folder, kept, Access::Read);
    const std::optional<struct stat> info = file.isOpen() ? infoOf(file.get()) : std::nullopt;
    return info && rule.trusts(file.get(), *info);
}

// Where a list that must be written in place cannot be held for the
// program alone while it is written (another program has it open, its file
// system grants no lease, or it is not the user's own): its bytes are
// neither cut nor written over, and the new version goes beside it instead,
// a new file under its working name, which the message names and the next
// start offers back where it holds lines that the list does not. Failed,
// with why in *reason.
WriteOver keptBeside(const WriteTarget &target, const QByteArray &bytes, const WriteWay &way, int refusal,
                     QString *reason)
{
    const QString why = whyNotHeldAlone(refusal);
    if (way.unleased)
        way.unleased->refusal = refusal;
    NewFile file(target, bytes);
    WriteWay beside;
    beside.rule = way.rule;
    if (!file.make(nullptr, beside, reason) || !file.fill(reason)) {
        *reason = QStringLiteral("It has a second name, so it is written in place, and %1, so nothing was written.")
                      .arg(why);
        return WriteOver::Failed;
    }
    // It stays under its working name, as a version kept beside the list,
    // no new file a write cut off left there; the one an earlier write kept
    // goes where this one holds all of it.
    file.keep(kKeptBesideMark);
    if (way.unleased)
        way.unleased->keptBeside = file.working();
    if (way.kept)
        way.kept->append(file.working());
    dropEarlierKeptBeside(file.folder(), target.file.name, file.working(), way);
    *reason = QStringLiteral("It has a second name, so it is written in place, and %1, so it was not written. The "
                             "new version is kept beside it, as %2. ")
                  .arg(why, QFile::decodeName(file.working())) +
        (ownersStartOffers(file.folder(), target.file.name, file.working())
             ? QStringLiteral("The next start offers it back where it holds lines that the file does not.")
             : QStringLiteral("Only your own next start offers it back where it holds lines that the file does "
                              "not: the start of the file's owner leaves it alone, as it trusts no file of another "
                              "user there that is not open to exactly those the file is open to."));
    return WriteOver::Failed;
}

// Writes in place, where the way allows.
WriteOver writeInPlace(const WriteTarget &target, const HeldFile &old, const QByteArray &bytes, const WriteWay &way,
                       QString *reason, FileStamp *written)
{
    if (way.inPlace == WriteWay::InPlace::Never) {
        if (reason->isEmpty())
            *reason = QStringLiteral("It cannot be replaced by a new file, so nothing was written.");
        return WriteOver::Failed;
    }
    if (qint64(old.info.st_size) > kLargestFileRead) {
        *reason = tooLargeToWriteInPlaceReason(old.info.st_size);
        return WriteOver::Failed;
    }
    const bool like = way.rule.kind == NewFileRule::Like;
    if (like && !mayWrite(target.file.folder.get(), target.file.name, old.info, reason))
        return WriteOver::Failed;
    if (way.witness)
        way.witness->aboutToWriteInPlace(target.named.followed, target.named.name, numberOf(old.info));
    return rewriteInPlace(target, old, bytes, way, like ? way.rule.like : nullptr, reason, written);
}

} // namespace hoardlin::writing

namespace hoardlin {

using namespace writing;

QString whyNotHeldAlone(int refusal)
{
    switch (refusal) {
    case EAGAIN:
        return QStringLiteral("another program has it open");
    case EACCES:
    case EPERM:
        return QStringLiteral("only its owner can keep other programs from opening it while it is written");
    case EINVAL:
        return QStringLiteral("the file system it is on cannot keep other programs from opening it while it is "
                              "written");
    default:
        return QStringLiteral("it cannot be kept from other programs while it is written (%1)")
            .arg(systemError(refusal));
    }
}

} // namespace hoardlin
