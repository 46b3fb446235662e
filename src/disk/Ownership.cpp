#include "disk/Ownership.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Sync.h"

namespace hoardlin {

bool isOwnFileWithOneName(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
}

bool isOwnPrivateFile(const struct stat &info)
{
    return isOwnFileWithOneName(info) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isOwnPrivateFolder(const struct stat &info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

std::optional<FileIdentity> identityFrom(int folder, const char *name, int flags)
{
    struct statx info {};
    if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &info) !=
        0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = quint64(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    if ((info.stx_mask & STATX_BTIME) != 0)
        identity.bornNs = qint64(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec;
    return identity;
}

} // namespace

std::optional<FileIdentity> identityOf(int handle)
{
    return identityFrom(handle, "", AT_EMPTY_PATH);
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
    const bool made = make && makeFolder(parent, name, 0700);
    if (make && !made && errno != EEXIST)
        return fail(qt_error_string(errno));
    FileHandle folder = openChildFolder(parent, name);
    if (!folder.isOpen()) {
        const int error = errno;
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
    if (made && !folderSynced(parent, &why))
        return fail(why);
    return folder;
}

} // namespace hoardlin
