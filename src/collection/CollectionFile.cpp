#include "collection/CollectionFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Codec.h"

namespace hoardlin {
namespace {

SyncCall &syncCall()
{
    static SyncCall call = &::fdatasync;
    return call;
}

QString describe(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1\n%2\n%3").arg(what, QDir::toNativeSeparators(path), reason);
}

std::optional<QByteArray> readBytes(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> readStamped(const QString &path, QString *error, FileStamp *stamp)
{
    std::optional<QByteArray> bytes = readBytes(path, error);
    if (bytes && stamp)
        *stamp = StampOf(*bytes);
    return bytes;
}

// Everything written must be on the disk before the old file is replaced. On a
// full disk the last buffered bytes fail only when flushed, and commit() would
// still put the short temporary file in place of the old one; a file system
// that reports its errors only when the data is synced is caught the same way.
bool syncedToDisk(QFileDevice &file, QString *reason)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    if (syncCall()(file.handle()) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    return true;
}

// Whether the running user may write the file. The super-user may write any
// file, but one that nobody may write (no write bit at all) was made
// read-only on purpose and is left alone.
bool mayWrite(const QString &path, const struct stat &info)
{
    if (::geteuid() == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A new file taking an old one's place takes its owner (only the super-user
// may give a file away), its group (where the user belongs to it) and its
// mode, set after the owner, which may clear some bits. A file system that
// keeps no owners or modes (a phone's storage, vfat) refuses these; the
// write goes on regardless.
void takeOwnerAndMode(int handle, const struct stat &old)
{
    const bool root = ::geteuid() == 0;
    if (root || old.st_gid != ::getegid()) {
        [[maybe_unused]] const int kept = ::fchown(handle, root ? old.st_uid : uid_t(-1), old.st_gid);
    }
    [[maybe_unused]] const int modeKept = ::fchmod(handle, old.st_mode & 07777);
}

// Writes all the bytes at the start of an open file and cuts it there, then
// puts the data on the disk.
bool overwrite(int handle, const QByteArray &bytes, QString *reason)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(handle, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *reason = qt_error_string(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    if (::ftruncate(handle, off_t(bytes.size())) != 0 || syncCall()(handle) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    return true;
}

// A copy of a file's old bytes, kept until the file itself has been written:
// beside it where its folder allows, else in the temporary folder.
bool keepCopy(const QString &path, const QByteArray &old, QTemporaryFile &copy, QString *reason)
{
    const QFileInfo info(path);
    const QString pattern = QStringLiteral("/.%1.before-saving-XXXXXX").arg(info.fileName());
    for (const QString &folder : {info.absolutePath(), QDir::tempPath()}) {
        copy.setFileTemplate(folder + pattern);
        if (!copy.open())
            continue;
        QString ignored;
        if (copy.write(old) == old.size() && syncedToDisk(copy, &ignored))
            return true;
        copy.remove();
    }
    *reason = QStringLiteral("No safe copy of its old content could be made first: ") + copy.errorString();
    return false;
}

// Writes the file itself, so that every name it has (hard links) and
// whatever is mounted on it sees the new bytes. Should the write fail, the
// old bytes are put back; should even that fail, their copy stays and the
// message says where.
bool rewriteInPlace(const QString &path, const QByteArray &bytes, QString *reason)
{
    const std::optional<QByteArray> old = readBytes(path, reason);
    if (!old)
        return false;
    QTemporaryFile copy;
    if (!keepCopy(path, *old, copy, reason))
        return false;
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    if (overwrite(handle, bytes, reason)) {
        if (::close(handle) == 0)
            return true;
        *reason = qt_error_string(errno);
        // The data was synced before the close failed: the new bytes stand.
        return false;
    }
    QString ignored;
    const bool putBack = overwrite(handle, *old, &ignored);
    ::close(handle);
    if (!putBack) {
        copy.setAutoRemove(false);
        *reason += QStringLiteral("\nIts old content could not be put back; a copy of it is kept in ") +
            QDir::toNativeSeparators(copy.fileName());
    }
    return false;
}

// How a file is replaced: always through a new file renamed into place, or,
// where the folder refuses that new file or its rename, by writing the file
// itself.
enum class Replace { Atomically, InPlaceWhereRefused };

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                Replace replace = Replace::Atomically)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), path, reason);
        return false;
    };
    const auto done = [&] {
        if (written)
            *written = StampOf(bytes);
        return true;
    };
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so nothing was written "
                                   "over it."));
    if (replacing && !mayWrite(path, old))
        return fail(QStringLiteral("The file is read-only: its permissions do not allow it to be written."));
    QString reason;
    if (replacing && old.st_nlink > 1)
        return rewriteInPlace(path, bytes, &reason) ? done() : fail(reason);

    const auto inPlaceOr = [&](const QString &refused) {
        if (replace != Replace::InPlaceWhereRefused || !replacing)
            return fail(refused);
        return rewriteInPlace(path, bytes, &reason) ? done() : fail(reason);
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return inPlaceOr(file.errorString());
    if (replacing)
        takeOwnerAndMode(file.handle(), old);
    if (file.write(bytes) != bytes.size()) {
        reason = file.errorString();
    } else if (syncedToDisk(file, &reason)) {
        // The new file is whole; only its rename into place can fail now.
        if (!file.commit())
            return inPlaceOr(file.errorString());
        return done();
    }
    file.cancelWriting();
    return fail(reason);
}

} // namespace

FileStamp StampOf(const QByteArray &bytes)
{
    return {true, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)};
}

bool ChangedSince(const QString &path, const FileStamp &stamp)
{
    const QFileInfo now(path);
    if (!now.isFile())
        return false;
    if (!stamp.exists || now.size() != stamp.size)
        return true;
    const std::optional<QByteArray> bytes = readBytes(path, nullptr);
    return !bytes || StampOf(*bytes) != stamp;
}

void SetSyncCallForTesting(SyncCall call)
{
    syncCall() = call ? call : &::fdatasync;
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

std::optional<QStringList> ReadCollectionLines(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readStamped(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return SplitCollectionLines(decodeWindows1252(*bytes));
}

std::optional<QString> ReadCollectionText(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readStamped(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return decodeWindows1252(*bytes);
}

bool WriteCollectionLines(const QString &path, const QStringList &items, QString *error, FileStamp *written)
{
    QByteArray bytes;
    qsizetype total = 0;
    for (const QString &item : items)
        total += item.size() + 2;
    bytes.reserve(total);
    for (const QString &item : items) {
        bytes.append(encodeWindows1252(item));
        bytes.append("\r\n", 2);
    }
    return writeBytes(path, bytes, error, written);
}

bool WriteCollectionText(const QString &path, const QString &text, QString *error, FileStamp *written)
{
    return writeBytes(path, encodeWindows1252(text), error, written);
}

bool WriteExportText(const QString &path, const QString &text, QString *error)
{
    return writeBytes(path, encodeWindows1252(text), error, nullptr, Replace::InPlaceWhereRefused);
}

bool CopyFileAtomically(const QString &from, const QString &to, QString *error)
{
    const auto bytes = readBytes(from, error);
    if (!bytes)
        return false;
    return writeBytes(to, *bytes, error, nullptr);
}

std::optional<QByteArray> ReadFileBytes(const QString &path, QString *error)
{
    return readBytes(path, error);
}

bool WriteFileBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeBytes(path, bytes, error, nullptr);
}

} // namespace hoardlin
