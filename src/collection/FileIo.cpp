#include "collection/FileIo.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <new>
#include <vector>
#include <pwd.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/DataFolder.h"
#include "platform/PathWalk.h"

namespace hoardlin {
namespace {

using fileio::attributeNames;
using fileio::attributeValue;
using fileio::OldFile;
using fileio::systemError;

SyncCall &syncCall()
{
    static SyncCall call = &::fdatasync;
    return call;
}

// A size above kLargestFileRead and the bound, as two figures that differ:
// rounded where the rounding tells them apart, else in bytes.
std::pair<QString, QString> sizeAndBound(qint64 size)
{
    const QLocale c = QLocale::c();
    const QString rounded = c.formattedDataSize(size, 1);
    const QString bound = c.formattedDataSize(kLargestFileRead, 0);
    if (rounded != c.formattedDataSize(kLargestFileRead, 1))
        return {QStringLiteral("%1 (%2 bytes)").arg(rounded).arg(size), bound};
    return {QStringLiteral("%1 bytes").arg(size), QStringLiteral("%1 bytes (%2)").arg(kLargestFileRead).arg(bound)};
}

StepCall &newFileStepCall()
{
    static StepCall call = nullptr;
    return call;
}

void newFileStepDone()
{
    if (StepCall call = newFileStepCall())
        call();
}

// Where a file held by a handle that opens nothing is found again, by the
// system, for the calls that take a path.
QByteArray pathOfHandle(int handle)
{
    return "/proc/self/fd/" + QByteArray::number(handle);
}

// Gives the new file exactly the old file's extended attributes: those it
// lacks or holds otherwise are set, and those the old file has not (an
// access list its folder hands to every new file, say) are removed. They are
// read through the old file's handle opened for reading, else through the
// handle that holds it.
bool takeAttributes(int handle, const OldFile &old, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
    const QByteArray oldPath = old.readable.isOpen() ? QByteArray() : pathOfHandle(old.held.get());
    const int oldHandle = old.readable.get();
    const std::optional<QList<QByteArray>> oldNames = attributeNames(oldPath, oldHandle);
    if (!oldNames)
        return fail(QStringLiteral("its extended attributes could not be listed: %1").arg(systemError()));
    const std::optional<QList<QByteArray>> newNames = attributeNames(QByteArray(), handle);
    if (!newNames)
        return fail(QStringLiteral("the new file's extended attributes could not be listed: %1").arg(systemError()));
    for (const QByteArray &name : *oldNames) {
        const std::optional<QByteArray> value = attributeValue(oldPath, oldHandle, name);
        if (!value) {
            if (errno == ENODATA)
                continue; // taken away since it was listed
            return fail(QStringLiteral("its extended attribute %1 could not be read: %2")
                            .arg(QString::fromUtf8(name), systemError()));
        }
        if (attributeValue(QByteArray(), handle, name) == value)
            continue;
        if (::fsetxattr(handle, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return fail(QStringLiteral("its extended attribute %1 could not be given to a new file: %2")
                            .arg(QString::fromUtf8(name), systemError()));
    }
    for (const QByteArray &name : *newNames) {
        if (!oldNames->contains(name) && ::fremovexattr(handle, name.constData()) != 0 && errno != ENODATA)
            return fail(QStringLiteral("a new file in its folder gets the extended attribute %1, which it has not, "
                                       "and that could not be taken away: %2")
                            .arg(QString::fromUtf8(name), systemError()));
    }
    return true;
}

// The file flags a user may set on a file of their own (chattr), which a
// new file taking an old file's place keeps. Immutable and append-only need
// a privilege and forbid the replacement itself; data journalling needs a
// privilege too; the rest belong to folders or to the file system.
constexpr int kUserFileFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
    FS_NOATIME_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;

// Whether an error of FS_IOC_GETFLAGS says that the file system keeps no
// flags.
bool noFlagsKept(int error)
{
    return error == ENOTTY || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

// The flags of a file held by a handle that opens nothing, as the system
// tells them without opening it.
int flagsToldOf(int held)
{
    struct statx info {};
    if (::statx(held, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &info) != 0)
        return 0;
    const auto has = [&](quint64 attribute) {
        return (info.stx_attributes & info.stx_attributes_mask & attribute) != 0;
    };
    return (has(STATX_ATTR_IMMUTABLE) ? FS_IMMUTABLE_FL : 0) | (has(STATX_ATTR_APPEND) ? FS_APPEND_FL : 0) |
        (has(STATX_ATTR_NODUMP) ? FS_NODUMP_FL : 0) | (has(STATX_ATTR_COMPRESSED) ? FS_COMPR_FL : 0);
}

// Gives the new file exactly the old file's flags that a user may set, and
// takes away those the old file has not (a flag its folder hands to every
// new file, say).
bool takeFlags(int handle, int oldFlags, QString *reason)
{
    int flags = 0;
    if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) != 0) {
        if ((oldFlags & kUserFileFlags) == 0 && noFlagsKept(errno))
            return true;
        *reason = QStringLiteral("its file flags could not be given to a new file: %1").arg(systemError());
        return false;
    }
    const int wanted = (flags & ~kUserFileFlags) | (oldFlags & kUserFileFlags);
    if (wanted != flags && ::ioctl(handle, FS_IOC_SETFLAGS, &wanted) != 0) {
        *reason = QStringLiteral("its file flags could not be given to a new file: %1").arg(systemError());
        return false;
    }
    return true;
}

} // namespace

void SetNewFileStepCallForTesting(StepCall call)
{
    newFileStepCall() = call;
}

void SetSyncCallForTesting(SyncCall call)
{
    syncCall() = call ? call : &::fdatasync;
}


namespace fileio {

// The names of a file's extended attributes (through a path to it, as
// pathOfHandle gives, or through its handle where the path is empty); none
// where the file system keeps none. Nothing where they cannot be listed.
std::optional<QList<QByteArray>> attributeNames(const QByteArray &path, int handle)
{
    for (;;) {
        const auto list = [&](char *into, size_t size) {
            return path.isEmpty() ? ::flistxattr(handle, into, size) : ::listxattr(path.constData(), into, size);
        };
        const ssize_t size = list(nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return QList<QByteArray>();
        if (size < 0)
            return std::nullopt;
        QByteArray names(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = list(names.data(), size_t(names.size()));
        if (got < 0 && errno == ERANGE)
            continue; // grown since
        if (got < 0)
            return std::nullopt;
        names.truncate(got);
        QList<QByteArray> split = names.split('\0');
        split.removeAll(QByteArray());
        return split;
    }
}

// An extended attribute's value (through the path, or the handle where the
// path is empty); nothing where it is not there or cannot be read.
std::optional<QByteArray> attributeValue(const QByteArray &path, int handle, const QByteArray &name)
{
    for (;;) {
        const auto get = [&](void *into, size_t size) {
            return path.isEmpty() ? ::fgetxattr(handle, name.constData(), into, size)
                                  : ::getxattr(path.constData(), name.constData(), into, size);
        };
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = get(value.data(), size_t(value.size()));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return std::nullopt;
        value.truncate(got);
        return value;
    }
}

QString describe(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1\n%2\n%3").arg(what, QDir::toNativeSeparators(shownPath(path)), reason);
}

QString systemError(int code)
{
    return qt_error_string(code);
}

int syncData(int handle)
{
    return syncCall()(handle);
}

bool folderSynced(int handle, QString *reason)
{
    if (syncFolderEntries(handle) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    *reason = systemError();
    return false;
}

bool heldFolderSynced(int held, QString *reason)
{
    const int handle = ::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        *reason = systemError();
        return false;
    }
    const bool synced = folderSynced(handle, reason);
    ::close(handle);
    return synced;
}

QString tooLargeReason(qint64 size)
{
    const auto [sized, bound] = sizeAndBound(size);
    return QStringLiteral("It is %1, more than the %2 that the program reads of any one file, so it is left as it is.")
        .arg(sized, bound);
}

QString tooLargeToWriteInPlaceReason(qint64 size)
{
    const auto [sized, bound] = sizeAndBound(size);
    return QStringLiteral("It can only be written in place (it has a second name, or its folder does not let it be "
                          "replaced), and before the program writes a file in place it keeps a copy of what the file "
                          "holds: at %1 it is more than the %2 that the program copies, so nothing was written over "
                          "it.")
        .arg(sized, bound);
}

bool readAll(int handle, QByteArray &bytes, QString *reason)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        *reason = systemError();
        return false;
    }
    if (qint64(info.st_size) > kLargestFileRead) {
        *reason = tooLargeReason(info.st_size);
        return false;
    }
    try {
        // Exactly a byte more than the file holds (resize() would round the
        // room up), so that its end is seen without growing the buffer.
        bytes = QByteArray(qsizetype(info.st_size > 0 ? info.st_size : 0) + 1, Qt::Uninitialized);
        qsizetype done = 0;
        for (;;) {
            if (done == bytes.size()) {
                // Grown since, or a size the file system does not know: a
                // byte past the bound tells a file above it.
                if (done > kLargestFileRead) {
                    *reason = tooLargeReason(done);
                    return false;
                }
                bytes.resize(qMin(done + 65536, qsizetype(kLargestFileRead) + 1));
            }
            const ssize_t n = ::pread(handle, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                *reason = systemError();
                return false;
            }
            if (n == 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    } catch (const std::bad_alloc &) {
        bytes = QByteArray();
        *reason = kNoMemoryReason;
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
    struct stat named {};
    struct stat pointed {};
    if (::fstatat(folder, last.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(named.st_mode) &&
        ::fstatat(folder, last.constData(), &pointed, 0) != 0 && errno == ENOENT) {
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t got = ::readlinkat(folder, last.constData(), target.data(), size_t(target.size()));
        target.truncate(got > 0 ? got : 0);
        *reason = QStringLiteral("It is a link to\n%1\nwhich is not there (on a drive or in a folder that is not "
                                 "mounted now, say), so nothing was written.")
                      .arg(QDir::toNativeSeparators(shownPath(target)));
        return std::nullopt;
    }
    std::optional<WalkedPath> file = walkPathFrom(folder, folderPath, last, reason);
    if (!file) {
        *reason = nothingWrittenReason(*reason);
        return std::nullopt;
    }
    WriteTarget target;
    target.named.folder.reset(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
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

QString userNameOf(uid_t user)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    while (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1 << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user number %1").arg(user);
}

QString nothingWrittenReason(const QString &walkFailed)
{
    static const QLatin1String notFollowed(" Such a link is not followed.");
    if (!walkFailed.endsWith(notFollowed))
        return walkFailed;
    return walkFailed.chopped(1) + QStringLiteral(", so nothing was written.");
}

bool holdFile(int folder, const QByteArray &name, OldFile &file)
{
    file.held.reset(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!file.held.isOpen() || ::fstat(file.held.get(), &file.info) != 0)
        return false;
    file.flags = 0;
    if (!S_ISREG(file.info.st_mode))
        return true;
    file.readable.reset(openHeld(file.held.get(), folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.readable.isOpen())
        file.flags = flagsToldOf(file.held.get());
    else if (::ioctl(file.readable.get(), FS_IOC_GETFLAGS, &file.flags) != 0)
        file.flags = 0; // a file system that keeps none
    return true;
}

int openHeld(int held, int folder, const QByteArray &name, int flags)
{
    const int opened = ::open(pathOfHandle(held).constData(), flags);
    if (opened >= 0 || errno != ENOENT)
        return opened;
    FileHandle again(::openat(folder, name.constData(), flags | O_NOFOLLOW));
    struct stat was {};
    struct stat is {};
    if (!again.isOpen() || ::fstat(held, &was) != 0 || ::fstat(again.get(), &is) != 0 || is.st_dev != was.st_dev ||
        is.st_ino != was.st_ino)
        return -1;
    return again.release();
}

FileHandle openKnownFile(int folder, const QByteArray &name,
                         const std::function<bool(const struct stat &info, int handle)> &fits, struct stat *info)
{
    const FileHandle held(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat named {};
    if (!held.isOpen() || ::fstat(held.get(), &named) != 0 || !fits(named, -1))
        return {};
    FileHandle opened(openHeld(held.get(), folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen() || ::fstat(opened.get(), info) != 0 || info->st_dev != named.st_dev ||
        info->st_ino != named.st_ino || !fits(*info, opened.get()))
        return {};
    return opened;
}

bool takeIdentity(int handle, const OldFile &oldFile, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
    const struct stat &old = oldFile.info;
    newFileStepDone();
    struct stat made {};
    if (::fstat(handle, &made) != 0)
        return fail(systemError());
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        if (::fchown(handle, made.st_uid != old.st_uid ? old.st_uid : uid_t(-1),
                     made.st_gid != old.st_gid ? old.st_gid : gid_t(-1)) != 0)
            return fail(QStringLiteral("its owner and group could not be given to a new file: %1").arg(systemError()));
        newFileStepDone();
    }
    if (!takeAttributes(handle, oldFile, reason))
        return false;
    newFileStepDone();
    if (!takeFlags(handle, oldFile.flags, reason))
        return false;
    if (::fchmod(handle, old.st_mode & 07777) != 0)
        return fail(QStringLiteral("its mode could not be given to a new file: %1").arg(systemError()));
    newFileStepDone();
    // Some bits are dropped without a word (the set-group-ID bit of a group
    // the user is not in; a flag the file system does not keep).
    int flags = 0;
    if (::fstat(handle, &made) != 0)
        return fail(systemError());
    if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid || (made.st_mode & 07777) != (old.st_mode & 07777) ||
        (flags & kUserFileFlags) != (oldFile.flags & kUserFileFlags))
        return fail(QStringLiteral("a new file could not be given all of its owner, group, mode and file flags"));
    return true;
}

bool giveLikeness(int handle, const OldFile &like, QString *reason)
{
    static const char kAccessList[] = "system.posix_acl_access";
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
    struct stat made {};
    if (::fstat(handle, &made) != 0)
        return fail(systemError());
    if (::geteuid() == 0 && made.st_uid != like.info.st_uid)
        (void)::fchown(handle, like.info.st_uid, gid_t(-1));
    if (made.st_gid != like.info.st_gid)
        (void)::fchown(handle, uid_t(-1), like.info.st_gid);
    if (::fstat(handle, &made) != 0)
        return fail(systemError());
    const bool groupGiven = made.st_gid == like.info.st_gid;
    const QByteArray likePath = like.readable.isOpen() ? QByteArray() : pathOfHandle(like.held.get());
    std::optional<QByteArray> list = attributeValue(likePath, like.readable.get(), kAccessList);
    if (!list && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP)
        return fail(QStringLiteral("its access list could not be read: %1").arg(systemError()));
    if (!groupGiven)
        list.reset(); // its entries are the group's
    const bool owner = made.st_uid == ::geteuid() || ::geteuid() == 0;
    if (owner) {
        // The access list first: the mode then sets its mask to the group's bits.
        const int given = list ? ::fsetxattr(handle, kAccessList, list->constData(), size_t(list->size()), 0)
                               : ::fremovexattr(handle, kAccessList);
        if (given != 0 && !(!list && (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)))
            return fail(QStringLiteral("the access list of %1 could not be given to it: %2")
                            .arg(QStringLiteral("its list"), systemError()));
        const mode_t bits = like.info.st_mode & (groupGiven ? 0777 : 0707);
        if (::fchmod(handle, bits) != 0)
            return fail(QStringLiteral("its mode could not be made that of its list: %1").arg(systemError()));
    }
    // What it has now, whatever could be given.
    if (::fstat(handle, &made) != 0)
        return fail(systemError());
    const mode_t allowed = like.info.st_mode & (made.st_gid == like.info.st_gid ? 0777 : 0707);
    const std::optional<QByteArray> has = attributeValue(QByteArray(), handle, kAccessList);
    const bool ownerFits = made.st_uid == ::geteuid() || made.st_uid == 0 || made.st_uid == like.info.st_uid;
    const bool listFits = has ? list && *has == *list : true;
    if (!ownerFits || (made.st_mode & 0777 & ~allowed) != 0 || !listFits)
        return fail(QStringLiteral("it may be opened by users that its list keeps out (it belongs to %1, its mode is "
                                   "%2, that of its list %3%4), and it could not be made as private as its list")
                        .arg(userNameOf(made.st_uid),
                             QStringLiteral("%1").arg(uint(made.st_mode & 0777), 4, 8, QLatin1Char('0')),
                             QStringLiteral("%1").arg(uint(allowed), 4, 8, QLatin1Char('0')),
                             listFits ? QString() : QStringLiteral("; it has an access list its list has not")));
    return true;
}

} // namespace fileio
} // namespace hoardlin
