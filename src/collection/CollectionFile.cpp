#include "collection/CollectionFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/FileIo.h"
#include "collection/FileWriter.h"
#include "collection/SafetyCopies.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"
#include "platform/PathWalk.h"

namespace hoardlin {

using namespace fileio;

namespace {

// ---------------------------------------------------------------------------
// Stamps

// How long after a file's last change its times are sure to tell a later
// change apart: file systems keep times in steps of up to two seconds (FAT),
// and a clock tick may pass before a write shows in them.
constexpr qint64 kSettledAfterNs = 3'000'000'000;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 nowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// The same for the same bytes in every run of the program (Qt's own hashes
// are seeded afresh at each start), so that a digest may be kept on the disk.
std::array<quint64, 2> digestOf(const QByteArray &bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_160);
    std::array<quint64, 2> digest{};
    std::memcpy(digest.data(), hash.constData(), std::min<size_t>(sizeof digest, size_t(hash.size())));
    return digest;
}

// Where and when the file stood: `seenAtNs` is a time no later than the
// moment `info` was read.
void setWhereAndWhen(FileStamp &stamp, const struct stat &info, qint64 seenAtNs)
{
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.statusChangedNs = nanoseconds(info.st_ctim);
    // A time ahead of the clock (another machine's, on a network folder)
    // settles nothing.
    const qint64 latest = std::max(stamp.modifiedNs, stamp.statusChangedNs);
    stamp.settled = seenAtNs - latest >= kSettledAfterNs;
}

FileStamp stampOfBytes(const QByteArray &bytes)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = bytes.size();
    stamp.digest = digestOf(bytes);
    return stamp;
}

// The stamp of bytes just read from or written to an open file.
FileStamp stampOf(const QByteArray &bytes, int handle)
{
    FileStamp stamp = stampOfBytes(bytes);
    const qint64 seenAt = nowNs();
    struct stat info {};
    if (::fstat(handle, &info) == 0 && qint64(info.st_size) == bytes.size())
        setWhereAndWhen(stamp, info, seenAt);
    return stamp;
}

bool sameWhereAndWhen(const FileStamp &stamp, const struct stat &info)
{
    return stamp.inode != 0 && stamp.device == quint64(info.st_dev) && stamp.inode == quint64(info.st_ino) &&
        stamp.size == qint64(info.st_size) && stamp.modifiedNs == nanoseconds(info.st_mtim) &&
        stamp.statusChangedNs == nanoseconds(info.st_ctim);
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

namespace {

// Where the path is a link to nothing (its target on a drive not mounted,
// say): why it cannot be reached.
std::optional<QString> missingTargetReason(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(native.constData(), &info) == 0 ||
        errno != ENOENT)
        return std::nullopt;
    const QString target = QFile::symLinkTarget(path);
    return QStringLiteral("It is a link to\n%1\nwhich is not there (on a drive or in a folder that is not mounted "
                          "now, say).")
        .arg(QDir::toNativeSeparators(shownPath(target)));
}

// The file's bytes, read only when it is an ordinary file no larger than
// the program reads (a pipe is not waited on, nor read).
std::optional<QByteArray> readBytes(const QString &path, QString *error, FileStamp *stamp = nullptr)
{
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, reason);
        return std::nullopt;
    };
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        const int error = errno;
        if (const std::optional<QString> missing = missingTargetReason(path))
            return fail(*missing);
        return fail(systemError(error));
    }
    struct stat info {};
    QByteArray bytes;
    QString reason;
    bool read = false;
    if (::fstat(handle, &info) != 0)
        reason = systemError();
    else if (!S_ISREG(info.st_mode))
        reason = QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so it was not read.");
    else
        read = readAll(handle, bytes, &reason);
    if (read && stamp)
        *stamp = stampOf(bytes, handle);
    ::close(handle);
    if (!read)
        return fail(reason);
    return bytes;
}

// Decodes what was read; a text too large for the memory left is a read
// that failed.
template <typename Decode>
auto decoded(const QString &path, const QByteArray &bytes, QString *error, Decode decode)
    -> std::optional<decltype(decode(bytes))>
{
    try {
        return decode(bytes);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, kNoMemoryReason);
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Writing

StepCall &lookedAtCall()
{
    static StepCall call = nullptr;
    return call;
}

// Whether the running user may write the file (`name` in `folder`, as
// `info` describes it); where not, why in *reason: a file of another user's
// is named as theirs. The super-user may write any file, but one that nobody
// may write (no write bit at all) was made read-only on purpose and is left
// alone.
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
    if (::faccessat(folder, name.constData(), W_OK, AT_EACCESS) == 0)
        return true;
    if (errno != EACCES)
        *reason = systemError();
    else if (info.st_uid != ::geteuid())
        *reason = QStringLiteral("The file belongs to %1, and its permissions do not allow you to write it.")
                      .arg(userNameOf(info.st_uid));
    else
        *reason = readOnly;
    return false;
}

// Why a file with these flags is not written at all, by anyone; empty where
// nothing in them forbids it.
QString refusedByFlags(int flags)
{
    if (flags & FS_IMMUTABLE_FL)
        return QStringLiteral("The file is immutable (its file flag \"i\" is set, as lsattr shows): no one may "
                              "change it, not even the super-user, until that flag is taken away (chattr -i), so "
                              "nothing was written.");
    if (flags & FS_APPEND_FL)
        return QStringLiteral("The file is append-only (its file flag \"a\" is set, as lsattr shows): it may only "
                              "be added to, never written over, until that flag is taken away (chattr -a), so "
                              "nothing was written.");
    return QString();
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

// Writes the file itself (the file the target's walk found, opened without
// following a link, so that a link put in its place since it was looked at
// is refused), so that it keeps all it is (owner, group, mode, access list,
// attributes, flags) and every name it has (hard links) and whatever is
// mounted on it sees the new bytes; with `like`, it is first made no more
// open than that file (see NewFileRule::Like). Its old bytes stand in a
// named copy until the new ones are on the disk (unless the caller keeps
// them safe), made in the folder the target's name stands in, held since the
// walk (where the next start looks for it). Should the write fail, the old
// bytes are put back; should even that fail, the copy stays and the message
// says where.
bool rewriteInPlace(const WriteTarget &target, const OldFile &held, const QByteArray &bytes, OldBytes keep,
                    const OldFile *like, QString *reason, FileStamp *written)
{
    const int handle = ::openat(target.file.folder.get(), target.file.name.constData(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        *reason = systemError();
        return false;
    }
    struct stat opened {};
    if (::fstat(handle, &opened) != 0) {
        *reason = systemError();
        ::close(handle);
        return false;
    }
    if (opened.st_dev != held.info.st_dev || opened.st_ino != held.info.st_ino) {
        *reason = QStringLiteral("Another file took its place while it was being saved, so nothing was written.");
        ::close(handle);
        return false;
    }
    QByteArray old;
    if (!readAll(handle, old, reason)) {
        ::close(handle);
        return false;
    }
    std::optional<SafetyCopy> copy;
    if (keep == OldBytes::Copied) {
        const CopiedFile file{target.named.folder.get(), target.named.followed, QFile::decodeName(target.named.name),
                              opened, held.held.get()};
        copy = MakeSafetyCopy(file, old, bytes, reason);
        if (!copy) {
            ::close(handle);
            return false;
        }
    }
    if (like && !giveLikeness(handle, *like, reason)) {
        *reason = QStringLiteral("It is written in place, and %1, so nothing was written.").arg(*reason);
        ::close(handle);
        if (copy)
            copy->remove();
        return false;
    }
    if (overwrite(handle, bytes, reason)) {
        if (written)
            *written = stampOf(bytes, handle);
        // The new bytes are on the disk: closing cannot lose them.
        ::close(handle);
        if (copy)
            copy->remove();
        return true;
    }
    QString ignored;
    const bool putBack = overwrite(handle, old, &ignored);
    ::close(handle);
    if (!copy)
        return false;
    if (putBack) {
        copy->remove();
    } else {
        *reason += QStringLiteral("\nIts old content could not be put back; a copy of it is kept in ") +
            QDir::toNativeSeparators(shownPath(copy->path()));
    }
    return false;
}

// How a replacement through a new file ended.
enum class Replaced {
    Done,     // the new file has the file's name
    Refused,  // nothing written: the file is to be written in place
    Failed,   // nothing written, and writing in place would fail the same way
};

// Gives a file the write makes where no file stood all that the rule says,
// while it is still the running user's alone under its working name.
bool giveAsTheRuleSays(int handle, int folder, const NewFileRule &rule, QString *reason)
{
    struct stat holder {};
    if (::fstat(folder, &holder) != 0) {
        *reason = systemError();
        return false;
    }
    switch (rule.kind) {
    case NewFileRule::Like:
        return giveLikeness(handle, *rule.like, reason);
    case NewFileRule::AsTheFolderServes:
        giveAsTheFolderServes(handle, holder);
        return true;
    case NewFileRule::Umask:
        if (::geteuid() == 0 && holder.st_uid != 0 && ::fchown(handle, holder.st_uid, holder.st_gid) != 0) {
            *reason = QStringLiteral("it could not be given to the owner of its folder: %1").arg(systemError());
            return false;
        }
        return true;
    }
    return true;
}

// Writes the bytes to a new file beside the file `name` in `walkedFolder`
// (see NewFileName), puts them on the disk, renames the new file into its
// place and puts the folder on the disk. Where an old file stands (`old`),
// the new file is made for the running user alone and takes all that the
// old file has of who may use it before it holds a byte (see takeIdentity),
// unless the rule gives it another file's; where it cannot, or where the
// folder does not take the new file or its rename, the result is Refused,
// with why in *reason. A file that is new gets what the rule gives it, under
// its working name, and takes its name only where no file has appeared
// under it since. Nothing of the new file stays unless it is Done. Where the
// folder could not be put on the disk after the rename, *unsynced says why.
Replaced replaceThroughNewFile(int walkedFolder, const QByteArray &name, const QByteArray &bytes, const OldFile *old,
                               const NewFileRule &rule, QString *reason, QString *unsynced, FileStamp *written,
                               WriteWitness *witness, const QByteArray &folderPath)
{
    // Opened for what a handle that opens nothing cannot do: syncing it.
    const int folder = ::openat(walkedFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *reason = systemError();
        return Replaced::Refused;
    }
    QByteArray newName;
    int handle = -1;
    // Never a file that stands under the name already: another writer's,
    // or one planted there. The running user's alone until it is given all
    // it is to have, unless it is to have the umask's mode anyway.
    const mode_t made = !old && rule.kind == NewFileRule::Umask ? 0666 : 0600;
    for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
        newName = NewFileName(name);
        if (witness) {
            // Told only a name under which nothing stands, so that what
            // it notes is never a file that stood there before.
            struct stat there {};
            if (::fstatat(folder, newName.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
                errno = EEXIST;
                continue;
            }
            if (errno != ENOENT)
                break;
            witness->aboutToMake(folderPath, newName);
        }
        handle = ::openat(folder, newName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made);
        if (handle < 0 && errno != EEXIST)
            break;
    }
    if (handle >= 0 && witness) {
        struct stat madeFile {};
        if (::fstat(handle, &madeFile) == 0)
            witness->made(madeFile);
    }
    if (handle < 0) {
        *reason = systemError();
        ::close(folder);
        return Replaced::Refused;
    }
    Replaced result = Replaced::Refused;
    const bool given = old && rule.kind != NewFileRule::Like ? takeIdentity(handle, *old, reason)
                                                             : giveAsTheRuleSays(handle, folder, rule, reason);
    if (!given) {
        // Written in place, the file keeps all it is; a file that is new
        // is not written.
        if (!old)
            result = Replaced::Failed;
    } else if (!writeFully(handle, bytes, reason) || syncData(handle) != 0) {
        if (reason->isEmpty())
            *reason = systemError();
        result = Replaced::Failed;
    } else {
        struct stat made {};
        const bool known = ::fstat(handle, &made) == 0;
        // The new file is whole and on the disk; only its rename into place
        // can fail now.
        if (old ? ::renameat(folder, newName.constData(), folder, name.constData()) != 0
                : !renamedReplacingNothing(folder, newName, name)) {
            *reason = systemError();
            if (!old)
                result = Replaced::Failed;
        } else {
            result = Replaced::Done;
            if (written) {
                // The renamed file's times, as long as nobody has put another
                // file in its place since.
                *written = stampOfBytes(bytes);
                const qint64 seenAt = nowNs();
                struct stat now {};
                if (known && ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                    now.st_dev == made.st_dev && now.st_ino == made.st_ino && qint64(now.st_size) == bytes.size())
                    setWhereAndWhen(*written, now, seenAt);
            }
            folderSynced(folder, unsynced);
        }
    }
    ::close(handle);
    if (result != Replaced::Done)
        ::unlinkat(folder, newName.constData(), 0);
    ::close(folder);
    return result;
}

} // namespace

// Replaces the file through a new file renamed into place. Where the file
// has several names, belongs to another user, cannot be given all it is to a
// new file, or its folder refuses the new file or the rename (a file of
// another user in a shared folder, a file mounted on its own, a folder that
// takes no new file), the file itself is written instead. The path was
// walked once (see walkTarget); all that follows is done in the folders it
// led to, held open, and to the names in them, never through the path again.
bool fileio::writeTo(const WriteTarget &target, const QString &shown, const QByteArray &bytes, QString *error,
                     FileStamp *written, OldBytes keep, OldSize oldSize, const NewFileRule &rule,
                     WriteWitness *witness)
{
    if (error)
        error->clear();
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), shown, reason);
        return false;
    };
    QString reason;
    const int folder = target.file.folder.get();
    const QByteArray &name = target.file.name;
    OldFile old;
    const bool replacing = holdFile(folder, name, old);
    if (!replacing && errno != ENOENT)
        return fail(systemError());
    if (replacing && S_ISLNK(old.info.st_mode)) // put there since the walk
        return fail(systemError(ELOOP));
    if (replacing && !S_ISREG(old.info.st_mode))
        return fail(QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so nothing was written "
                                   "over it."));
    const bool tooLarge = replacing && qint64(old.info.st_size) > kLargestFileRead;
    if (tooLarge && oldSize == OldSize::Bounded)
        return fail(tooLargeReason(old.info.st_size));
    // A file that takes another's likeness owes the file it replaces nothing
    // of who may use it: it is made anew wherever it can be.
    const bool anew = rule.kind == NewFileRule::Like;
    if (replacing) {
        if (const QString refused = refusedByFlags(old.flags); !refused.isEmpty())
            return fail(refused);
        // The system's guard of shared folders keeps a user from opening to
        // write another user's file in a folder like /tmp, where every user
        // may put files and they are kept apart (the kernel's
        // protected_regular rule): the same rule as for links there, applied
        // whether or not this system has it on.
        struct stat holder {};
        if (::fstat(folder, &holder) != 0)
            return fail(systemError());
        if (!linkFollowedInFolder(old.info, holder)) {
            const QString folderPath = QFileInfo(target.file.path).path();
            return fail(QStringLiteral("%1 is another user's file in %2, a folder where every user may put files. "
                                       "Such a file is not written into or over, so nothing was written.")
                            .arg(QDir::toNativeSeparators(shownPath(target.file.path)), QDir::toNativeSeparators(shownPath(folderPath))));
        }
        if (!anew && !mayWrite(folder, name, old.info, &reason))
            return fail(reason);
    }
    if (StepCall call = lookedAtCall())
        call();
    const auto inPlace = [&] {
        if (tooLarge)
            return fail(tooLargeToWriteInPlaceReason(old.info.st_size));
        if (anew && !mayWrite(folder, name, old.info, &reason))
            return fail(reason);
        if (witness)
            witness->aboutToWriteInPlace(target.named.followed, target.named.name, old.info);
        return rewriteInPlace(target, old, bytes, keep, anew ? rule.like : nullptr, &reason, written) || fail(reason);
    };
    // Only the super-user may give a new file to another user.
    if (replacing && (old.info.st_nlink > 1 || (!anew && ::geteuid() != 0 && old.info.st_uid != ::geteuid())))
        return inPlace();
    QString unsynced;
    // The folder the file's name stands in, as the walk followed it.
    const QByteArray &followed = target.file.followed;
    const qsizetype slash = followed.lastIndexOf('/');
    const QByteArray folderPath = slash <= 0 ? QByteArray("/") : followed.left(slash);
    switch (replaceThroughNewFile(folder, name, bytes, replacing ? &old : nullptr, rule, &reason, &unsynced,
                                  written, witness, folderPath)) {
    case Replaced::Done:
        if (!unsynced.isEmpty() && error)
            *error = describe(QStringLiteral("The file was written, but it may not survive a power cut:"), shown,
                              QStringLiteral("It holds the new text, but its folder could not be put on the disk "
                                             "(%1), so a power cut soon may undo this save.")
                                  .arg(unsynced));
        return true;
    case Replaced::Refused:
        return replacing ? inPlace() : fail(reason);
    case Replaced::Failed:
        break;
    }
    return fail(reason);
}

bool fileio::writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                        OldBytes keep, OldSize oldSize, const NewFileRule &rule, WriteWitness *witness)
{
    QString reason;
    const std::optional<WriteTarget> target = walkTarget(path, &reason);
    if (!target) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), path, reason);
        return false;
    }
    return writeTo(*target, path, bytes, error, written, keep, oldSize, rule, witness);
}

std::optional<QByteArray> fileio::readWalked(const WalkedPath &walked, OldFile *file, QString *reason)
{
    if (!walked.exists || !holdFile(walked.folder.get(), walked.name, *file)) {
        *reason = systemError(walked.exists ? errno : ENOENT);
        return std::nullopt;
    }
    if (!S_ISREG(file->info.st_mode)) {
        *reason = QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so it was not read.");
        return std::nullopt;
    }
    if (!file->readable.isOpen()) {
        *reason = systemError(EACCES);
        return std::nullopt;
    }
    QByteArray bytes;
    if (!readAll(file->readable.get(), bytes, reason))
        return std::nullopt;
    return bytes;
}

bool ChangedSince(const QString &path, FileStamp &stamp)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (!stamp.exists || qint64(info.st_size) != stamp.size)
        return true;
    if (stamp.settled && sameWhereAndWhen(stamp, info))
        return false;
    FileStamp now;
    const std::optional<QByteArray> bytes = readBytes(path, nullptr, &now);
    if (!bytes || now.digest != stamp.digest || now.size != stamp.size)
        return true;
    // The same bytes: only the times moved (or they were too fresh to tell).
    stamp = now;
    return false;
}

QStringList SplitCollectionLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool SomethingStandsAt(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<QStringList> ReadCollectionLines(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readBytes(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return decoded(path, *bytes, error, [](const QByteArray &b) { return SplitCollectionLines(decodeWindows1252(b)); });
}

std::optional<QString> ReadCollectionText(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readBytes(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return decoded(path, *bytes, error, [](const QByteArray &b) { return decodeWindows1252(b); });
}

bool WriteCollectionLines(const QString &path, const QStringList &items, QString *error, FileStamp *written)
{
    return writeBytes(path, encodeWindows1252Lines(items), error, written);
}

bool WriteCollectionText(const QString &path, const QString &text, QString *error, FileStamp *written)
{
    return writeBytes(path, encodeWindows1252(text), error, written);
}

bool WriteExportText(const QString &path, const QString &text, QString *error)
{
    return writeBytes(path, encodeWindows1252(text), error, nullptr, OldBytes::Copied, OldSize::Any,
                      {NewFileRule::Umask});
}

bool CopyFileAtomically(const QString &from, const QString &to, QString *error)
{
    QString reason;
    std::optional<WalkedPath> walked = walkPath(from, &reason);
    OldFile source;
    const std::optional<QByteArray> bytes = walked ? readWalked(*walked, &source, &reason) : std::nullopt;
    if (!bytes) {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), from, reason);
        return false;
    }
    return writeBytes(to, *bytes, error, nullptr, OldBytes::Copied, OldSize::Bounded, {NewFileRule::Like, &source});
}

std::optional<QByteArray> ReadFileBytes(const QString &path, QString *error)
{
    return readBytes(path, error);
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeBytes(path, bytes, error, nullptr);
}

void SetLookedAtCallForTesting(StepCall call)
{
    lookedAtCall() = call;
}

} // namespace hoardlin
