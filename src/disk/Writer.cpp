#include "disk/Writer.h"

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

namespace hoardlin {
namespace {

void step(StepCall call)
{
    if (call)
        call();
}

void beforeReplacing()
{
    step(testSeams().beforeReplacing);
}

// What a new file bears while it stands under its working name: that name,
// so that a start tells it from a file a swap put there.
const QByteArray kUnnamedMark = QByteArrayLiteral("user.hoardlin.unnamed");
// What a new version kept beside its list bears in its place (see
// keptBeside): that name too.
const QByteArray kKeptBesideMark = QByteArrayLiteral("user.hoardlin.kept-beside");

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether two looks at one open file saw it unchanged: no write, no change of
// its status, between them.
bool untouchedBetween(const struct stat &before, const struct stat &now)
{
    return sameFile(before, now) && before.st_size == now.st_size &&
        nanoseconds(before.st_mtim) == nanoseconds(now.st_mtim) &&
        nanoseconds(before.st_ctim) == nanoseconds(now.st_ctim);
}

// Whether a file holds what a decision was made on (`decidedOn`), told one
// way for each thing known of it:
//
// - mayHoldDecided, a look alone (`first`, the file held at the write's
//   walk): false only where the look tells that it does not (a file where
//   none was, another size);
// - holdsDecided, bytes just read from it (`info` what it was then);
// - holdsDecided, the file open as `handle`: the look tells where it can
//   (the stamp settled, so that any write since it was taken moved the
//   file's times, and the file where and as stamped; or, where a swap of
//   names has just moved its status time, `beforeSwap`, what it was right
//   before the swap: it was where and as stamped then, and is still that
//   file, with its size and its last write as then); otherwise its bytes
//   tell, read and digested piece by piece. Nothing may have been written
//   into it while it was looked at; *looked gets it as it was then.
bool mayHoldDecided(const struct stat &first, const FileStamp &decidedOn)
{
    return decidedOn.exists && qint64(first.st_size) == decidedOn.size;
}

bool holdsDecided(const QByteArray &bytes, const struct stat &info, const FileStamp &decidedOn)
{
    if (!decidedOn.exists || bytes.size() != decidedOn.size)
        return false;
    if (decidedOn.settled && sameWhereAndWhen(decidedOn, info))
        return true;
    return stampOfBytes(bytes).digest == decidedOn.digest;
}

bool holdsDecided(int handle, const FileStamp &decidedOn, const struct stat *beforeSwap, struct stat *looked)
{
    const std::optional<struct stat> now = infoOf(handle);
    if (!now || !S_ISREG(now->st_mode) || !decidedOn.exists || qint64(now->st_size) != decidedOn.size)
        return false;
    const bool lookTells = decidedOn.settled &&
        (beforeSwap ? sameWhereAndWhen(decidedOn, *beforeSwap) && sameFile(*now, *beforeSwap) &&
                 now->st_size == beforeSwap->st_size &&
                 nanoseconds(now->st_mtim) == nanoseconds(beforeSwap->st_mtim)
                    : sameWhereAndWhen(decidedOn, *now));
    if (!lookTells) {
        const std::optional<FileStamp> read = stampOfContent(handle, decidedOn.size);
        if (!read || read->size != decidedOn.size || read->digest != decidedOn.digest)
            return false;
    }
    const std::optional<struct stat> after = infoOf(handle);
    *looked = *now;
    return after && untouchedBetween(*now, *after);
}

QString systemError(int code = errno)
{
    return qt_error_string(code);
}

QString nothingWrittenReason(const QString &walkFailed)
{
    static const QLatin1String notFollowed(" Such a link is not followed.");
    if (!walkFailed.endsWith(notFollowed))
        return walkFailed;
    return walkFailed.chopped(1) + QStringLiteral(", so nothing was written.");
}

// Whether the running user may write the file (`name` in `folder`, as
// `info` describes it); where not, why in *reason. The super-user may write
// any file, but one that nobody may write (no write bit at all) was made
// read-only on purpose and is left alone.
bool mayWrite(int folder, const QByteArray &name, const struct stat &info, QString *reason)
{
    static const QString readOnly =
        QStringLiteral("The file is read-only: its permissions do not allow it to be written.");
    if (::geteuid() == 0) {
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
            return true;
        *reason = readOnly;
        return false;
    }
    if (userMayWrite(folder, name))
        return true;
    if (errno != EACCES)
        *reason = systemError();
    else if (info.st_uid != ::geteuid())
        *reason = QStringLiteral("The file belongs to %1, and its permissions do not allow you to write it.")
                      .arg(userNameForMessage(info.st_uid));
    else
        *reason = readOnly;
    return false;
}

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

// How a replacement through a new file ended.
enum class Replaced {
    Done,      // the new file has the file's name
    Refused,   // nothing written: the file cannot be replaced by a new one (why in the reason), and is to be
               // written in place, as the call site chooses
    Failed,    // nothing written (why in the reason; what stays beside the file is named there)
    Changed,   // nothing written: the file holds something else than was decided on
    TakenBack, // as Changed, but the new file stood under the name for a moment
};

// Gives a file the write makes where no file stood all that the rule says.
bool giveAsTheRuleSays(int handle, int folder, const NewFileRule &rule, QString *reason)
{
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) {
        *reason = systemError();
        return false;
    }
    switch (rule.kind) {
    case NewFileRule::Like:
        return matchRightsOf(handle, *rule.like, reason);
    case NewFileRule::FolderDefaults:
        giveFolderDefaults(handle, holder);
        return true;
    case NewFileRule::Umask:
        if (::geteuid() == 0 && holder.st_uid != 0 && !giveOwner(handle, holder.st_uid, holder.st_gid)) {
            *reason = QStringLiteral("it could not be given to the owner of its folder: %1").arg(systemError());
            return false;
        }
        return true;
    }
    return true;
}

// The stamp of a new file renamed into place, with its times, as long as
// nobody has put another file in its place since.
FileStamp stampOfRenamed(int folder, const QByteArray &name, const QByteArray &bytes, const struct stat &made)
{
    FileStamp stamp = stampOfBytes(bytes);
    const qint64 seenAt = nowNs();
    struct stat now {};
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == made.st_dev &&
        now.st_ino == made.st_ino && qint64(now.st_size) == bytes.size())
        setWhereAndWhen(stamp, now, seenAt);
    return stamp;
}

// Why nothing was written where what a write leaves under a working name
// stays there, as the gate of removeLeftover keeps it: the list as it
// stood before (moved aside), or another program's version of it.
QString keptBesideReason(const QByteArray &kept, bool listAsItWas)
{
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
QString keptAfterTakeBack(const QList<QByteArray> &kept)
{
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

// Whether the file open as `handle` is as it was at a look (`looked`).
bool stillAsLooked(int handle, const struct stat &looked)
{
    const std::optional<struct stat> now = infoOf(handle);
    return now && untouchedBetween(looked, *now);
}

// A working name of `name` under which nothing stands now (the rename to it
// replaces nothing all the same).
QByteArray freeWorkingName(int folder, const QByteArray &name)
{
    constexpr int kNameAttempts = 100;
    QByteArray tried = workingNameOf(name);
    for (int attempt = 1; attempt < kNameAttempts && infoAt(folder, tried); ++attempt)
        tried = workingNameOf(name);
    return tried;
}

// Where a witness is given: tells it each working name before the file is
// made under it, as long as nothing stands under that name (so that what it
// notes is never a file that stood there before).
std::function<bool(const QByteArray &)> witnessedName(int folder, const WriteTarget &target, WriteWitness *witness)
{
    if (!witness)
        return {};
    // The folder the file's name stands in, as the walk followed it.
    const QByteArray &followed = target.file.followed;
    const qsizetype slash = followed.lastIndexOf('/');
    const QByteArray folderPath = slash <= 0 ? QByteArray("/") : followed.left(slash);
    return [=](const QByteArray &working) {
        struct stat there {};
        if (::fstatat(folder, working.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
            return false;
        witness->aboutToMake(folderPath, working);
        return true;
    };
}

// The new file of a write through a new file, from its making to its
// naming or its removal: its one owner. Its states, what stands under its
// working name in each, and the ways out of each:
//
//   state   under the working name                      ways out
//   None    nothing of the write's                      make: Made (else None, with why)
//   Made    the new file, locked, given all it is to    fill: Filled; rollBack: Gone
//           have (marked as unnamed), maybe part-filled
//   Filled  the new file, whole and synced              commit (it took the name): Named;
//                                                       passed (a naming step put what stands
//                                                       there through removeLeftover's gate
//                                                       itself): Gone; keep (it stays under
//                                                       its working name, marked as kept
//                                                       beside): Gone; rollBack: Gone
//   Named   nothing: it holds the file's name           -
//   Gone    nothing of it, or what the gate kept        -
//
// Every way out that does not name it is the roll-back, which the
// destructor takes where nothing else did: what stands under the working
// name goes through the gate (see removeLeftover), as the bytes it was given,
// or any start of them, and nothing else; so nothing else under that name is
// ever removed unread.
class NewFile {
public:
    enum class State { None, Made, Filled, Named, Gone };

    NewFile(const WriteTarget &target, const QByteArray &bytes)
        : m_target(target)
        , m_bytes(bytes)
    {
    }
    ~NewFile() { rollBack(); }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // None to Made: made beside the file's name, the running user's alone
    // until it is given all it is to have (inherited from `old` where there
    // is one, unless the rule gives it another file's rights), unless it is
    // to have the umask's mode anyway. False, with why in *reason: not made
    // (None), or made and not given all (Made, to be rolled back).
    bool make(const HeldFile *old, const WriteWay &way, QString *reason)
    {
        const NewFileRule &rule = way.rule;
        // Opened for what a handle that opens nothing cannot do: syncing it.
        m_folder = openFolderToRead(m_target.file.folder.get());
        if (m_folder.isOpen())
            m_handle = makeWorkingFile(m_folder.get(), {}, !old && rule.kind == NewFileRule::Umask ? 0666 : 0600,
                                       &m_working, m_target.file.name,
                                       witnessedName(m_folder.get(), m_target, way.witness));
        if (!m_handle.isOpen()) {
            *reason = systemError();
            return false;
        }
        m_state = State::Made;
        struct stat madeFile {};
        if (way.witness && ::fstat(m_handle.get(), &madeFile) == 0)
            way.witness->made(numberOf(madeFile));
        const bool given = old && rule.kind != NewFileRule::Like
            ? inheritFrom(m_handle.get(), *old, reason)
            : giveAsTheRuleSays(m_handle.get(), m_folder.get(), rule, reason);
        // (Where the file system keeps no such mark, a start goes by what it
        // holds.)
        if (given)
            setAttribute(m_handle.get(), kUnnamedMark, m_working);
        return given;
    }

    // Made to Filled: the bytes written and synced. False, with why in
    // *reason (still Made).
    bool fill(QString *reason)
    {
        if (!writeFully(m_handle.get(), m_bytes, reason) || syncData(m_handle.get()) != 0 ||
            ::fstat(m_handle.get(), &m_made) != 0) {
            if (reason->isEmpty())
                *reason = systemError();
            return false;
        }
        m_state = State::Filled;
        return true;
    }

    // Filled to Named, once it took the file's name: it is no unnamed new
    // file any more; the folder is synced (where it could not be, *unsynced
    // says why).
    void commit(FileStamp *written, QString *unsynced)
    {
        m_state = State::Named;
        removeAttribute(m_handle.get(), kUnnamedMark);
        if (written)
            *written = stampOfRenamed(m_folder.get(), m_target.file.name, m_bytes, m_made);
        folderSynced(m_folder.get(), unsynced);
    }

    // Filled to Gone: a step of the naming put what stands under the
    // working name through the gate itself (it may not be this file).
    void passed() { m_state = State::Gone; }

    // Filled to Gone: it stays under its working name, kept beside the
    // file, bearing `mark` (its working name) in place of the unnamed one.
    void keep(const QByteArray &mark)
    {
        m_state = State::Gone;
        setAttribute(m_handle.get(), mark, m_working);
        removeAttribute(m_handle.get(), kUnnamedMark);
    }

    // Made or Filled to Gone: the file goes through the gate as the bytes it
    // was given, or any start of them.
    void rollBack()
    {
        if (m_state != State::Made && m_state != State::Filled)
            return;
        OwnContent own;
        own.bytes = &m_bytes;
        own.orPart = true;
        own.known = m_state == State::Filled ? &m_made : nullptr;
        m_state = State::Gone;
        removeLeftover(m_folder.get(), m_working, m_target.file.name, {}, own, false);
    }

    int folder() const { return m_folder.get(); }
    const QByteArray &working() const { return m_working; }
    const QByteArray &bytes() const { return m_bytes; }
    // The new file as it stood once filled.
    const struct stat &made() const { return m_made; }

private:
    const WriteTarget &m_target;
    const QByteArray &m_bytes;
    State m_state = State::None;
    FileHandle m_folder;
    FileHandle m_handle;
    QByteArray m_working;
    struct stat m_made {};
};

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
        *reason = keptBesideReason(aside, true);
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
        *reason = keptAfterTakeBack({aside});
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
    *reason = keptAfterTakeBack(kept);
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
                *reason = keptAfterTakeBack({working});
            return Replaced::TakenBack;
        }
        *reason = keptBesideReason(working, false);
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
    dropEarlierKeptBeside(file.folder(), target.file.name, file.working(), way);
    *reason = QStringLiteral("It has a second name, so it is written in place, and %1, so it was not written. The "
                             "new version is kept beside it, as %2. The next start offers it back where it holds "
                             "lines that the file does not.")
                  .arg(why, QFile::decodeName(file.working()));
    return WriteOver::Failed;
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

// What stands under the target's name before the write: false, with why in
// *reason, where it may not be written at all.
bool oldFileWritable(const WriteTarget &target, const HeldFile &old, const WriteWay &way, QString *reason)
{
    if (S_ISLNK(old.info.st_mode)) { // put there since the walk
        *reason = systemError(ELOOP);
        return false;
    }
    if (!S_ISREG(old.info.st_mode)) {
        *reason = QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so nothing was written "
                                 "over it.");
        return false;
    }
    if (qint64(old.info.st_size) > kLargestFileRead && !way.anyOldSize) {
        *reason = tooLargeReason(old.info.st_size);
        return false;
    }
    if (*reason = refusedByFlags(old.flags); !reason->isEmpty())
        return false;
    // The system's guard of shared folders keeps a user from opening to
    // write another user's file in a folder like /tmp (the kernel's
    // protected_regular rule): applied whether or not this system has it on.
    struct stat holder {};
    if (::fstat(target.file.folder.get(), &holder) != 0) {
        *reason = systemError();
        return false;
    }
    if (!fileWrittenInFolder(old.info, holder)) {
        *reason = QStringLiteral("%1 is another user's file in %2, a folder where every user may put files. Such a "
                                 "file is not written into or over, so nothing was written.")
                      .arg(QDir::toNativeSeparators(shownPath(target.file.path)),
                           QDir::toNativeSeparators(shownPath(QFileInfo(target.file.path).path())));
        return false;
    }
    // A file that takes another's rights owes the file it replaces nothing
    // of who may use it: it is made anew wherever it can be.
    return way.rule.kind == NewFileRule::Like || mayWrite(target.file.folder.get(), target.file.name, old.info, reason);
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

// Where `name` in `folder` is a link to nothing: where it points.
std::optional<QByteArray> targetOfLinkToNothing(int folder, const QByteArray &name)
{
    struct stat named {};
    struct stat pointed {};
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(named.st_mode) ||
        ::fstatat(folder, name.constData(), &pointed, 0) == 0 || errno != ENOENT)
        return std::nullopt;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t got = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    target.truncate(got > 0 ? got : 0);
    return target;
}

} // namespace

std::optional<WriteTarget> walkTarget(const QString &path, QString *reason)
{
    const QByteArray bytes = QFile::encodeName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    std::optional<WalkedPath> named = walkFolder(folder, reason);
    if (!named) {
        *reason = nothingWrittenReason(*reason);
        return std::nullopt;
    }
    return walkTargetIn(named->folder.get(), named->followed, bytes.mid(slash + 1), reason);
}

std::optional<WriteTarget> walkTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                        QString *reason)
{
    // A path that ends in "/" names a folder.
    const QByteArray last = name.isEmpty() ? QByteArray(".") : name;
    // A link to nothing (its target on a drive not mounted now, say) makes
    // no file where it points.
    if (const std::optional<QByteArray> target = targetOfLinkToNothing(folder, last)) {
        *reason = QStringLiteral("It is a link to\n%1\nwhich is not there (on a drive or in a folder that is not "
                                 "mounted now, say), so nothing was written.")
                      .arg(QDir::toNativeSeparators(shownPath(*target)));
        return std::nullopt;
    }
    std::optional<WalkedPath> file = walkPathFrom(folder, folderPath, last, reason);
    if (!file) {
        *reason = nothingWrittenReason(*reason);
        return std::nullopt;
    }
    WriteTarget target;
    target.named.folder = holdFolder(folder, ".", Links::Followed);
    if (!target.named.folder.isOpen()) {
        *reason = systemError();
        return std::nullopt;
    }
    target.named.name = last;
    target.named.followed = folderPath;
    target.named.path = shownPath(folderPath);
    target.named.exists = true;
    target.file = std::move(*file);
    return target;
}

std::optional<WriteTarget> ownTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                       QString *reason)
{
    if (const std::optional<struct stat> standing = infoAt(folder, name); standing && S_ISLNK(standing->st_mode)) {
        *reason = QStringLiteral("It is a link, and the program's own files are never written through one, so "
                                 "nothing was written.");
        return std::nullopt;
    }
    const QByteArray path = joinedPath(folderPath, name);
    WriteTarget target;
    target.named.folder = holdFolder(folder, ".", Links::Followed);
    target.file.folder = holdFolder(folder, ".", Links::Followed);
    if (!target.named.folder.isOpen() || !target.file.folder.isOpen()) {
        *reason = systemError();
        return std::nullopt;
    }
    target.named.name = target.file.name = name;
    target.named.followed = folderPath;
    target.named.path = shownPath(folderPath);
    target.named.exists = true;
    target.file.followed = path;
    target.file.path = shownPath(path);
    target.file.exists = infoAt(folder, name).has_value();
    return target;
}

WriteOver writeOver(const WriteTarget &target, const QString &shown, const QByteArray &bytes, const WriteWay &way,
                    QString *error, FileStamp *written)
{
    if (error)
        error->clear();
    QString reason;
    const auto fail = [&] {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), shown, reason);
        return WriteOver::Failed;
    };
    const auto tell = [&](WriteOver over) {
        if (over == WriteOver::ChangedSince && error)
            *error = describe(QStringLiteral("The file could not be written:"), shown,
                              QStringLiteral("Another program changed it while it was being saved, so nothing was "
                                             "written."));
        // (What a take-back kept beside the list is named after.)
        if (over == WriteOver::TakenBack && error)
            *error = describe(QStringLiteral("The file could not be written:"), shown,
                              QStringLiteral("Another program changed it while it was being saved. The new version "
                                             "stood in its place for a moment, so that program may have seen it, "
                                             "and was then taken back: the file is as that program left it.") +
                                  (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
        return over == WriteOver::Failed ? fail() : over;
    };
    HeldFile old;
    const bool replacing = holdFile(target.file.folder.get(), target.file.name, old);
    if (!replacing && errno != ENOENT)
        return reason = systemError(), fail();
    // An ordinary file that is not what the decision was made on: nothing to
    // write (whatever else would keep it from being written).
    if (replacing && way.decidedOn && S_ISREG(old.info.st_mode) && !mayHoldDecided(old.info, *way.decidedOn))
        return tell(WriteOver::ChangedSince);
    if (replacing && !oldFileWritable(target, old, way, &reason))
        return fail();
    if (StepCall call = testSeams().writeLookedAt)
        call();
    // Only the super-user may give a new file to another user.
    const bool anew = way.rule.kind == NewFileRule::Like;
    // The one way into a write in place, chosen here: a file with a second
    // name or another user's file (before anything is made), or one that a
    // new file cannot replace (Refused, with why in `reason`). The file is
    // then open only through the write's own handle (see rewriteInPlace: no
    // lease is granted on a file open elsewhere).
    const auto inPlace = [&] {
        old.readable.reset();
        return tell(writeInPlace(target, old, bytes, way, &reason, written));
    };
    if (replacing && (old.info.st_nlink > 1 || (!anew && ::geteuid() != 0 && old.info.st_uid != ::geteuid())))
        return inPlace();
    QString unsynced;
    switch (replaceThroughNewFile(target, bytes, replacing ? &old : nullptr, way, &reason, &unsynced, written)) {
    case Replaced::Done:
        if (!unsynced.isEmpty() && error)
            *error = describe(QStringLiteral("The file was written, but it may not survive a power cut:"), shown,
                              QStringLiteral("It holds the new text, but its folder could not be put on the disk "
                                             "(%1), so a power cut soon may undo this save.")
                                  .arg(unsynced));
        return WriteOver::Written;
    case Replaced::Refused:
        return replacing ? inPlace() : fail();
    case Replaced::Changed:
        return tell(WriteOver::ChangedSince);
    case Replaced::TakenBack:
        return tell(WriteOver::TakenBack);
    case Replaced::Failed:
        break;
    }
    return fail();
}

bool writeTo(const WriteTarget &target, const QString &shown, const QByteArray &bytes, const WriteWay &way,
             QString *error, FileStamp *written)
{
    return writeOver(target, shown, bytes, way, error, written) == WriteOver::Written;
}

WriteOver writeFileOver(const QString &path, const QByteArray &bytes, const WriteWay &way, QString *error,
                        FileStamp *written)
{
    QString reason;
    const std::optional<WriteTarget> target = walkTarget(path, &reason);
    if (!target) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), path, reason);
        return WriteOver::Failed;
    }
    return writeOver(*target, path, bytes, way, error, written);
}

bool writeFile(const QString &path, const QByteArray &bytes, const WriteWay &way, QString *error, FileStamp *written)
{
    return writeFileOver(path, bytes, way, error, written) == WriteOver::Written;
}

FileHandle makeFileForFolder(int folder, const struct stat &folderInfo, const QByteArray &name, const GiveCall &fill)
{
    return makeNamedFile(folder, name, [&](int handle) {
        giveFolderDefaults(handle, folderInfo);
        return !fill || fill(handle);
    });
}

FileHandle makeFileForFolder(int folder, const QByteArray &name, const GiveCall &fill)
{
    const std::optional<struct stat> folderInfo = infoOf(folder);
    if (!folderInfo)
        return {};
    return makeFileForFolder(folder, *folderInfo, name, fill);
}

std::optional<QByteArray> writeNewUniqueFile(int folder, const QByteArray &workingStem, const QByteArray &stem,
                                             const QByteArray &bytes, const GiveWithReason &give, QString *reason)
{
    // Names tried before the making gives up on a folder where every one is
    // taken.
    constexpr int kNameAttempts = 100;
    QByteArray working;
    const FileHandle handle = makeWorkingFile(folder, workingStem, 0600, &working);
    if (!handle.isOpen()) {
        *reason = systemError();
        return std::nullopt;
    }
    bool made = (!give || give(handle.get(), reason)) && writeFully(handle.get(), bytes, reason);
    if (made && syncData(handle.get()) != 0) {
        *reason = systemError();
        made = false;
    }
    // The whole file takes its name, never in place of another file.
    const auto named = [&]() -> std::optional<QByteArray> {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const QByteArray tried = stem + uniqueEnding();
            if (giveName(folder, working, tried, Naming::ReplacingNothing))
                return tried;
            if (errno != EEXIST) {
                *reason = systemError();
                return std::nullopt;
            }
        }
        *reason = systemError(EEXIST);
        return std::nullopt;
    };
    std::optional<QByteArray> name;
    if (made)
        name = named();
    if (!name) {
        removeName(folder, working);
        return std::nullopt;
    }
    if (!folderSynced(folder, reason)) {
        removeName(folder, *name);
        return std::nullopt;
    }
    return name;
}

bool writeHeldFile(int handle, const QByteArray &bytes, QString *reason)
{
    if (!writeFully(handle, bytes, reason))
        return false;
    if (syncData(handle) != 0) {
        *reason = systemError();
        return false;
    }
    return true;
}

bool writeFully(int handle, const QByteArray &bytes, QString *reason)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(handle, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = systemError(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    return true;
}

bool isUnnamedNewFile(int handle, const QByteArray &workingName)
{
    return attributeValue(handle, kUnnamedMark) == workingName;
}

bool isKeptBesideFile(int handle, const QByteArray &workingName)
{
    return attributeValue(handle, kKeptBesideMark) == workingName;
}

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

namespace hoardlin {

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
