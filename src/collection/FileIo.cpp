#include "collection/FileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocale>

#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace hoardlin {
namespace {

using fileio::systemError;

SyncCall &syncCall()
{
    static SyncCall call = &::fdatasync;
    return call;
}

SyncCall &folderSyncCall()
{
    static SyncCall call = &::fsync;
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

// The most links followed on the way to one file, as the system allows.
constexpr int kMostLinks = 40;

// Whether the system, guarding shared folders, follows a link of this owner
// in a folder like this: everywhere but in a folder where every user may
// put files and that keeps them apart (sticky), where only the user's own
// links and those of the folder's owner are followed.
bool followedInFolder(const struct stat &link, const struct stat &folder)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The names of a file's extended attributes (through its path, or through
// its handle where the path is empty); none where the file system keeps
// none. Nothing where they cannot be listed.
std::optional<QList<QByteArray>> attributeNames(const QByteArray &path, int handle)
{
    for (;;) {
        const auto list = [&](char *into, size_t size) {
            return path.isEmpty() ? ::flistxattr(handle, into, size) : ::llistxattr(path.constData(), into, size);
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
                                  : ::lgetxattr(path.constData(), name.constData(), into, size);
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

// Gives the new file exactly the old file's extended attributes: those it
// lacks or holds otherwise are set, and those the old file has not (an
// access list its folder hands to every new file, say) are removed.
bool takeAttributes(int handle, const QByteArray &oldPath, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
    const std::optional<QList<QByteArray>> oldNames = attributeNames(oldPath, -1);
    if (!oldNames)
        return fail(QStringLiteral("its extended attributes could not be listed: %1").arg(systemError()));
    const std::optional<QList<QByteArray>> newNames = attributeNames(QByteArray(), handle);
    if (!newNames)
        return fail(QStringLiteral("the new file's extended attributes could not be listed: %1").arg(systemError()));
    for (const QByteArray &name : *oldNames) {
        const std::optional<QByteArray> value = attributeValue(oldPath, -1, name);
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

} // namespace

void SetNewFileStepCallForTesting(StepCall call)
{
    newFileStepCall() = call;
}

void SetSyncCallForTesting(SyncCall call)
{
    syncCall() = call ? call : &::fdatasync;
}

void SetFolderSyncCallForTesting(SyncCall call)
{
    folderSyncCall() = call ? call : &::fsync;
}

namespace fileio {

QString describe(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1\n%2\n%3").arg(what, QDir::toNativeSeparators(path), reason);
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
    if (folderSyncCall()(handle) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    *reason = systemError();
    return false;
}

bool folderSynced(const QString &folder, QString *reason)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

std::optional<QString> followedLinks(const QString &path, QString *reason)
{
    QStringList left = QDir::isAbsolutePath(path) ? path.split(QLatin1Char('/'), Qt::SkipEmptyParts)
                                                  : (QDir::currentPath() + QLatin1Char('/') + path)
                                                        .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Followed so far: no link in it.
    QString done = QStringLiteral("/");
    const auto joined = [](const QString &folder, const QString &name) {
        return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
    };
    int links = 0;
    while (!left.isEmpty()) {
        const QString part = left.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            done = QFileInfo(done).path();
            continue;
        }
        const QString next = joined(done, part);
        struct stat info {};
        if (::lstat(QFile::encodeName(next).constData(), &info) != 0) {
            // Missing (a file still to be made), or not to be looked into:
            // the write that follows tells.
            left.prepend(part);
            return joined(done, left.join(QLatin1Char('/')));
        }
        if (!S_ISLNK(info.st_mode)) {
            done = next;
            continue;
        }
        struct stat folder {};
        if (::stat(QFile::encodeName(done).constData(), &folder) != 0) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(done), systemError());
            return std::nullopt;
        }
        if (!followedInFolder(info, folder)) {
            *reason = QStringLiteral("%1 is a link that another user made in %2, a folder where every user may put "
                                     "files. Such a link is not followed, so nothing was written.")
                          .arg(QDir::toNativeSeparators(next), QDir::toNativeSeparators(done));
            return std::nullopt;
        }
        QByteArray text(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t got = ::readlink(QFile::encodeName(next).constData(), text.data(), size_t(text.size()));
        if (got < 0 || got == text.size() || ++links > kMostLinks) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(next),
                                                   systemError(got < 0 ? errno : ELOOP));
            return std::nullopt;
        }
        const QString target = QFile::decodeName(text.left(got));
        left = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + left;
        if (QDir::isAbsolutePath(target))
            done = QStringLiteral("/");
    }
    return done;
}

bool takeIdentity(int handle, const QString &oldPath, const struct stat &old, QString *reason)
{
    const auto fail = [&](const QString &why) {
        *reason = why;
        return false;
    };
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
    if (!takeAttributes(handle, QFile::encodeName(oldPath), reason))
        return false;
    newFileStepDone();
    if (::fchmod(handle, old.st_mode & 07777) != 0)
        return fail(QStringLiteral("its mode could not be given to a new file: %1").arg(systemError()));
    newFileStepDone();
    // Some bits are dropped without a word (the set-group-ID bit of a group
    // the user is not in).
    if (::fstat(handle, &made) != 0)
        return fail(systemError());
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid || (made.st_mode & 07777) != (old.st_mode & 07777))
        return fail(QStringLiteral("a new file could not be given all of its owner, group and mode"));
    return true;
}

} // namespace fileio
} // namespace hoardlin
