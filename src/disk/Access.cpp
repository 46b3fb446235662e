#include "disk/Access.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "disk/TestSeams.h"
#include "disk/Users.h"

namespace hoardlin {
namespace {

void newFileStepDone()
{
    if (StepCall call = testSeams().newFileStep)
        call();
}

// Calls `byHandle`, and where the handle opens nothing (EBADF): for a
// folder, `byHandle` again on the folder opened for reading from that
// handle (the same folder, whatever its name leads to now, and no /proc
// needed: a chroot without it reads as any other tree); for anything else,
// or a folder the user may not read, `byPath` with the path the system
// shows it under.
template <typename ByHandle, typename ByPath>
auto throughHandle(int handle, ByHandle byHandle, ByPath byPath)
{
    auto result = byHandle(handle);
    if (result >= 0 || errno != EBADF)
        return result;
    const FileHandle opened(::openat(handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.isOpen())
        return byHandle(opened.get());
    return byPath(handlePath(handle));
}

// The handle through which a held file's attributes are reached.
int attributeHandle(const HeldFile &file)
{
    return file.readable.isOpen() ? file.readable.get() : file.held.get();
}

// The file flags a user may set on a file of their own (chattr), which a
// new file taking an old file's place keeps. Immutable and append-only need
// a privilege and forbid the replacement itself; data journalling needs a
// privilege too; the rest belong to folders or to the file system.
constexpr int kUserFileFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
    FS_NOATIME_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;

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

int flagsOfOpen(int handle)
{
    int flags = 0;
    return ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

QString failedWith(const QString &what)
{
    return what.arg(qt_error_string(errno));
}

// Gives the new file exactly the old file's extended attributes: those it
// lacks or holds otherwise are set, and those the old file has not (an
// access list its folder hands to every new file, say) are removed.
bool inheritAttributes(int handle, const HeldFile &old, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
    const std::optional<QList<QByteArray>> oldNames = attributeNames(old);
    if (!oldNames)
        return fail(failedWith(QStringLiteral("its extended attributes could not be listed: %1")));
    const std::optional<QList<QByteArray>> newNames = attributeNames(handle);
    if (!newNames)
        return fail(failedWith(QStringLiteral("the new file's extended attributes could not be listed: %1")));
    for (const QByteArray &name : *oldNames) {
        const std::optional<QByteArray> value = attributeValue(old, name);
        if (!value) {
            if (errno == ENODATA)
                continue; // taken away since it was listed
            return fail(failedWith(QStringLiteral("its extended attribute %2 could not be read: %1"))
                            .arg(QString::fromUtf8(name)));
        }
        if (attributeValue(handle, name) == value)
            continue;
        if (!setAttribute(handle, name, *value))
            return fail(failedWith(QStringLiteral("its extended attribute %2 could not be given to a new file: %1"))
                            .arg(QString::fromUtf8(name)));
    }
    for (const QByteArray &name : *newNames) {
        if (!oldNames->contains(name) && !removeAttribute(handle, name) && errno != ENODATA)
            return fail(failedWith(QStringLiteral("a new file in its folder gets the extended attribute %2, which it "
                                                  "has not, and that could not be taken away: %1"))
                            .arg(QString::fromUtf8(name)));
    }
    return true;
}

// Gives the new file exactly the old file's flags that a user may set, and
// takes away those the old file has not.
bool inheritFlags(int handle, int oldFlags, QString *reason)
{
    int flags = 0;
    if (::ioctl(handle, FS_IOC_GETFLAGS, &flags) != 0) {
        if ((oldFlags & kUserFileFlags) == 0 && noFlagsKept(errno))
            return true;
        *reason = failedWith(QStringLiteral("its file flags could not be given to a new file: %1"));
        return false;
    }
    const int wanted = (flags & ~kUserFileFlags) | (oldFlags & kUserFileFlags);
    if (wanted != flags && ::ioctl(handle, FS_IOC_SETFLAGS, &wanted) != 0) {
        *reason = failedWith(QStringLiteral("its file flags could not be given to a new file: %1"));
        return false;
    }
    return true;
}

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 0777), 4, 8, QLatin1Char('0'));
}

// Gives `like`'s access list (none where it has none, or where the group
// could not be given, as its entries are the group's) and then its
// permission bits; false with why in *reason.
bool giveListAndBits(int handle, const HeldFile &like, bool groupGiven, const std::optional<QByteArray> *list,
                     QString *reason)
{
    // The access list first: the mode then sets its mask to the group's bits.
    const bool given = *list ? setAttribute(handle, kAccessListAttribute, **list)
                             : removeAttribute(handle, kAccessListAttribute);
    if (!given && !(!*list && (errno == ENODATA || noAttributesKept(errno)))) {
        *reason = failedWith(QStringLiteral("the access list of its list could not be given to it: %1"));
        return false;
    }
    if (!giveMode(handle, like.info.st_mode & (groupGiven ? 0777 : 0707))) {
        *reason = failedWith(QStringLiteral("its mode could not be made that of its list: %1"));
        return false;
    }
    return true;
}

} // namespace

std::optional<QList<QByteArray>> attributeNames(int handle)
{
    for (;;) {
        const auto list = [&](char *into, size_t size) {
            return throughHandle(
                handle, [&](int h) { return ::flistxattr(h, into, size); },
                [&](const QByteArray &path) { return ::listxattr(path.constData(), into, size); });
        };
        const ssize_t size = list(nullptr, 0);
        if (size < 0 && noAttributesKept(errno))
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

std::optional<QList<QByteArray>> attributeNames(const HeldFile &file)
{
    return attributeNames(attributeHandle(file));
}

std::optional<QByteArray> attributeValue(int handle, const QByteArray &name)
{
    for (;;) {
        const auto get = [&](void *into, size_t size) {
            return throughHandle(
                handle, [&](int h) { return ::fgetxattr(h, name.constData(), into, size); },
                [&](const QByteArray &path) { return ::getxattr(path.constData(), name.constData(), into, size); });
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

std::optional<QByteArray> attributeValue(const HeldFile &file, const QByteArray &name)
{
    return attributeValue(attributeHandle(file), name);
}

bool setAttribute(int handle, const QByteArray &name, const QByteArray &value, bool onlyNew)
{
    const int flags = onlyNew ? XATTR_CREATE : 0;
    return throughHandle(
               handle,
               [&](int h) { return ::fsetxattr(h, name.constData(), value.constData(), size_t(value.size()), flags); },
               [&](const QByteArray &path) {
                   return ::setxattr(path.constData(), name.constData(), value.constData(), size_t(value.size()),
                                     flags);
               }) == 0;
}

bool setAttribute(const HeldFile &file, const QByteArray &name, const QByteArray &value, bool onlyNew)
{
    return setAttribute(attributeHandle(file), name, value, onlyNew);
}

bool removeAttribute(int handle, const QByteArray &name)
{
    return throughHandle(
               handle, [&](int h) { return ::fremovexattr(h, name.constData()); },
               [&](const QByteArray &path) { return ::removexattr(path.constData(), name.constData()); }) == 0;
}

bool removeAttribute(const HeldFile &file, const QByteArray &name)
{
    return removeAttribute(attributeHandle(file), name);
}

namespace {
constexpr quint32 kAccessListVersion = 2;
constexpr int kAccessEntrySize = 8;
} // namespace

QByteArray encodedAccessList(const QList<AccessEntry> &entries)
{
    QByteArray bytes;
    const auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xff));
    };
    put(kAccessListVersion, 4);
    for (const AccessEntry &entry : entries) {
        put(entry.tag, 2);
        put(entry.rights, 2);
        put(entry.id, 4);
    }
    return bytes;
}

std::optional<QList<AccessEntry>> decodedAccessList(const QByteArray &bytes)
{
    const auto get = [&bytes](qsizetype at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | quint8(bytes[at + i]);
        return value;
    };
    if (bytes.size() < 4 || (bytes.size() - 4) % kAccessEntrySize != 0 || get(0, 4) != kAccessListVersion)
        return std::nullopt;
    QList<AccessEntry> entries;
    for (qsizetype at = 4; at < bytes.size(); at += kAccessEntrySize)
        entries.append({quint16(get(at, 2)), quint16(get(at + 2, 2)), get(at + 4, 4)});
    return entries;
}

bool noAttributesKept(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

std::optional<QList<AccessEntry>> accessListOf(int handle, const char *attribute)
{
    if (const AccessListReadCall failing = testSeams().accessListRead) {
        if (const int error = failing(handle, attribute)) {
            errno = error;
            return std::nullopt;
        }
    }
    const std::optional<QByteArray> bytes = attributeValue(handle, attribute);
    if (!bytes)
        return errno == ENODATA || noAttributesKept(errno) ? std::optional(QList<AccessEntry>()) : std::nullopt;
    std::optional<QList<AccessEntry>> entries = decodedAccessList(*bytes);
    if (!entries)
        errno = EBADMSG;
    return entries;
}

bool hasAccessList(int handle)
{
    const ssize_t size = throughHandle(
        handle, [](int h) { return ::fgetxattr(h, kAccessListAttribute, nullptr, 0); },
        [](const QByteArray &path) { return ::getxattr(path.constData(), kAccessListAttribute, nullptr, 0); });
    return size >= 0 || (errno != ENODATA && !noAttributesKept(errno));
}

bool giveOwner(int handle, uid_t owner, gid_t group)
{
    return ::fchown(handle, owner, group) == 0;
}

bool giveMode(int handle, mode_t mode)
{
    return ::fchmod(handle, mode) == 0;
}

bool giveMadeFolder(int held, int parent, const QByteArray &name)
{
    if (::chmod(handlePath(held).constData(), 0700) == 0)
        return true;
    return errno == ENOENT && ::fchmodat(parent, name.constData(), 0700, 0) == 0; // no /proc
}

bool userMayWrite(int folder, const QByteArray &name)
{
    return ::faccessat(folder, name.constData(), W_OK, AT_EACCESS) == 0;
}

bool userMayChangeNamesIn(int folder)
{
    return ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

int fileFlagsOf(const HeldFile &file)
{
    if (!S_ISREG(file.info.st_mode))
        return 0;
    return file.readable.isOpen() ? flagsOfOpen(file.readable.get()) : flagsToldOf(file.held.get());
}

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

void giveFolderDefaults(int handle, const struct stat &folder)
{
    struct stat file {};
    if (::fstat(handle, &file) != 0)
        return;
    // What the system refuses is left as it was: the mode below tells.
    if (file.st_gid != folder.st_gid && giveOwner(handle, uid_t(-1), folder.st_gid))
        file.st_gid = folder.st_gid;
    // After the owner: a change of owner could take bits away.
    const bool shared = (folder.st_mode & S_IWGRP) != 0 && file.st_gid == folder.st_gid;
    (void)giveMode(handle, shared ? 0660 : 0600);
}

bool inheritFrom(int handle, const HeldFile &oldFile, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
    const struct stat &old = oldFile.info;
    newFileStepDone();
    struct stat made {};
    if (::fstat(handle, &made) != 0)
        return fail(qt_error_string(errno));
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        if (!giveOwner(handle, made.st_uid != old.st_uid ? old.st_uid : uid_t(-1),
                       made.st_gid != old.st_gid ? old.st_gid : gid_t(-1)))
            return fail(failedWith(QStringLiteral("its owner and group could not be given to a new file: %1")));
        newFileStepDone();
    }
    if (!inheritAttributes(handle, oldFile, reason))
        return false;
    newFileStepDone();
    if (!inheritFlags(handle, oldFile.flags, reason))
        return false;
    if (!giveMode(handle, old.st_mode & 07777))
        return fail(failedWith(QStringLiteral("its mode could not be given to a new file: %1")));
    newFileStepDone();
    // Some bits are dropped without a word (the set-group-ID bit of a group
    // the user is not in; a flag the file system does not keep).
    if (::fstat(handle, &made) != 0)
        return fail(qt_error_string(errno));
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid || (made.st_mode & 07777) != (old.st_mode & 07777) ||
        (flagsOfOpen(handle) & kUserFileFlags) != (oldFile.flags & kUserFileFlags))
        return fail(QStringLiteral("a new file could not be given all of its owner, group, mode and file flags"));
    return true;
}

bool matchRightsOf(int handle, const HeldFile &like, QString *reason)
{
    struct stat made {};
    if (::fstat(handle, &made) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    // What cannot be given is looked at below.
    if (::geteuid() == 0 && made.st_uid != like.info.st_uid)
        (void)giveOwner(handle, like.info.st_uid, gid_t(-1));
    if (made.st_gid != like.info.st_gid)
        (void)giveOwner(handle, uid_t(-1), like.info.st_gid);
    if (::fstat(handle, &made) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    const bool groupGiven = made.st_gid == like.info.st_gid;
    std::optional<QByteArray> list = attributeValue(like, kAccessListAttribute);
    if (!list && errno != ENODATA && !noAttributesKept(errno)) {
        *reason = failedWith(QStringLiteral("its access list could not be read: %1"));
        return false;
    }
    if (!groupGiven)
        list.reset(); // its entries are the group's
    const bool owner = made.st_uid == ::geteuid() || ::geteuid() == 0;
    if (owner && !giveListAndBits(handle, like, groupGiven, &list, reason))
        return false;
    // What it has now, whatever could be given.
    if (::fstat(handle, &made) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    const mode_t allowed = like.info.st_mode & (made.st_gid == like.info.st_gid ? 0777 : 0707);
    const std::optional<QByteArray> has = attributeValue(handle, kAccessListAttribute);
    const bool ownerFits = made.st_uid == ::geteuid() || made.st_uid == 0 || made.st_uid == like.info.st_uid;
    const bool listFits = has ? list && *has == *list : true;
    if (!ownerFits || (made.st_mode & 0777 & ~allowed) != 0 || !listFits) {
        *reason = QStringLiteral("it may be opened by users that its list keeps out (it belongs to %1, its mode is "
                                 "%2, that of its list %3%4), and it could not be made as private as its list")
                      .arg(userNameForMessage(made.st_uid), octal(made.st_mode), octal(allowed),
                           listFits ? QString() : QStringLiteral("; it has an access list its list has not"));
        return false;
    }
    return true;
}

} // namespace hoardlin
