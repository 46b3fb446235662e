/*
 * Answers, from stat records or from a look at a handle or a name in a held folder, whether what
 * stands on disk is the running user's own ordinary file or private folder, who may rename a
 * folder's entries, and whether two looks saw the same file. Checks on a struct stat only read the
 * record; the *At and *Held forms look first (no link followed) and fail where the look fails.
 * Identity adds the statx birth time to device and inode, since an inode number can be reused.
 */
#include "disk/Ownership.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/FileStamp.h"
#include "disk/Reading.h"
#include "disk/Sync.h"

namespace hoardlin {

bool isOwnFileWithOneName(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

// With the default rule a file passes only when it is regular, owned by the effective user, has
// one link and has no group or other write bit; size and age go unchecked. For the age,
// unchangedSeconds 10 with the clock at 1000 needs a status change time of 989 or less.
bool isOwnOrdinaryFile(const struct stat &info, const OwnFileRule &rule)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (!rule.oneName || info.st_nlink == 1) &&
        (rule.othersMayWrite || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0) &&
        (rule.largest < 0 || qint64(info.st_size) <= rule.largest) &&
        (rule.unchangedSeconds <= 0 || info.st_ctim.tv_sec < ::time(nullptr) - rule.unchangedSeconds);
}

bool isOwnOrdinaryFileAt(int folder, const QByteArray &name, const OwnFileRule &rule)
{
    const std::optional<struct stat> info = infoAt(folder, name);
    return info && isOwnOrdinaryFile(*info, rule);
}

// The rule is applied by openKnownFile both to the named entry and to the opened file; the lambda
// ignores the handle. lastWritten is set only when the open succeeds, from the opened file's
// record.
FileHandle openOwnFile(int folder, const QByteArray &name, const OwnFileRule &rule, QDateTime *lastWritten)
{
    struct stat opened {};
    FileHandle handle =
        openKnownFile(folder, name, [&rule](const struct stat &info, int) { return isOwnOrdinaryFile(info, rule); },
                      &opened);
    if (handle.isOpen() && lastWritten)
        *lastWritten = lastWrittenOf(opened);
    return handle;
}

bool isOrdinaryFile(const struct stat &info)
{
    return S_ISREG(info.st_mode);
}

bool isLink(const struct stat &info)
{
    return S_ISLNK(info.st_mode);
}

bool isLinkAt(int folder, const QByteArray &name)
{
    const std::optional<struct stat> info = infoAt(folder, name);
    return info && isLink(*info);
}

qint64 sizeOf(const struct stat &info)
{
    return qint64(info.st_size);
}

QDateTime lastWrittenOf(const struct stat &info)
{
    return QDateTime::fromMSecsSinceEpoch(nanoseconds(info.st_mtim) / 1'000'000);
}

uid_t ownerOf(const struct stat &info)
{
    return info.st_uid;
}

bool isOwnPrivateFolder(const struct stat &info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isOwnPrivateFolderHeld(int handle)
{
    const std::optional<struct stat> info = infoOf(handle);
    return info && isOwnPrivateFolder(*info);
}

// The owner test comes first, so a folder of another user that others may also write reports
// AnotherUsers. Only the group and other write bits count.
std::optional<FolderKeeping> folderKeepingOf(int handle)
{
    const std::optional<struct stat> info = infoOf(handle);
    if (!info)
        return std::nullopt;
    if (info->st_uid != ::geteuid())
        return FolderKeeping::AnotherUsers;
    if ((info->st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderKeeping::OthersMayWrite;
    return FolderKeeping::UsersAlone;
}

// A root-owned folder counts like the user's own, and group write is not considered. Only a
// world-writable folder without the sticky bit gives EveryUserMayMove, so a root-owned folder of
// mode 1777 gives Kept.
NamesKept namesKeptIn(const struct stat &info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return NamesKept::AnotherUsersFolder;
    if ((info.st_mode & S_IWOTH) != 0 && (info.st_mode & S_ISVTX) == 0)
        return NamesKept::EveryUserMayMove;
    return NamesKept::Kept;
}

namespace {

std::optional<FileIdentity> identityFrom(int folder, const char *name, int flags)
{
    struct statx info {};
    // The birth time is asked for but used only where stx_mask says the file system supplied it;
    // otherwise bornNs stays 0, meaning unknown.
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &info) !=
        0)
        return std::nullopt;
    FileIdentity identity;
    // Rebuilt with makedev into the st_dev form that numberOf uses, so identities from either
    // source compare.
    identity.device = quint64(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    if ((info.stx_mask & STATX_BTIME) != 0)
        identity.bornNs = qint64(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec;
    return identity;
}

} // namespace

std::optional<FileIdentity> identityOf(int handle)
{
    // An empty name with AT_EMPTY_PATH makes statx describe the handle itself.
    return identityFrom(handle, "", AT_EMPTY_PATH);
}

std::optional<NamesKept> namesKeptInHeld(int handle)
{
    const std::optional<struct stat> info = infoOf(handle);
    if (!info)
        return std::nullopt;
    return namesKeptIn(*info);
}

FileIdentity numberOf(const struct stat &info)
{
    // With bornNs 0 an identity made here never satisfies sameFileForSure, in either argument,
    // though operator== can match it against another numberOf result.
    return {quint64(info.st_dev), quint64(info.st_ino), 0};
}

std::optional<FileIdentity> identityAt(int folder, const QByteArray &name)
{
    return identityFrom(folder, name.constData(), 0);
}

bool sameFileForSure(const FileIdentity &before, const FileIdentity &now)
{
    return before.device == now.device && before.inode == now.inode && before.bornNs != 0 &&
        before.bornNs == now.bornNs;
}

FileHandle holdOwnSubfolder(int parent, const QByteArray &name, bool make, QString *reason)
{
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return FileHandle();
    };
    // Where makeFolder fails with EEXIST the folder is opened like any existing one, with made
    // false so its parent is not synced.
    const bool made = make && makeFolder(parent, name, 0700);
    if (make && !made && errno != EEXIST)
        return fail(qt_error_string(errno));
    FileHandle folder = openChildFolder(parent, name);
    if (!folder.isOpen()) {
        const int error = errno;
        // Without make a missing folder is no error: an empty handle with errno ENOENT and *reason
        // untouched.
        if (!make && error == ENOENT)
            return FileHandle();
        return fail(qt_error_string(error));
    }
    const std::optional<struct stat> info = infoOf(folder.get());
    if (!info)
        return fail(qt_error_string(errno));
    if (info->st_uid != ::geteuid())
        return fail(QStringLiteral("it belongs to another user"));
    // The program's own folder: for the user alone, whatever made it wider.
    if ((info->st_mode & 07777) != 0700 && !giveMode(folder.get(), 0700))
        return fail(qt_error_string(errno));
    QString why;
    // Only a folder this call made gets its parent synced, so the new entry is on disk before
    // anything goes inside.
    if (made && !folderSynced(parent, &why))
        return fail(why);
    return folder;
}

std::optional<FileLook> lookAt(int folder, const QByteArray &name)
{
    const std::optional<struct stat> info = infoAt(folder, name);
    if (!info)
        return std::nullopt;
    // All three fields come from one look, so ownership, number and size describe the same moment.
    return FileLook{isOwnFileWithOneName(*info), numberOf(*info), sizeOf(*info)};
}

} // namespace hoardlin
