#include "collection/FileIo.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hoardlin {
namespace {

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

} // namespace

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

} // namespace fileio
} // namespace hoardlin
