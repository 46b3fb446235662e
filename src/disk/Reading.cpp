/*
 * Reads whole files into memory under a size bound, opening them so that the file checked is the
 * file read, and words the messages for failures. readFile walks a path, readWalked holds the
 * entry and checks it is an ordinary readable file, and readAll sizes a buffer from fstat and
 * fills it through readInto. openKnownFile and readOrdinaryFileAt serve callers that already hold
 * a folder. Failures return nullopt or false with a sentence in *reason, which describe joins with
 * a heading and the shown path.
 */
#include "disk/Reading.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Ownership.h"

namespace hoardlin {
namespace {

// A size above kLargestFileRead and the bound, as two figures that differ:
// rounded where the rounding tells them apart, else in bytes.
std::pair<QString, QString> sizeAndBound(qint64 size)
{
    // The C locale keeps the figures the same whatever the user's locale. Where the size and the
    // bound round to the same one-decimal figure, which would read as equal, both are given in
    // bytes instead.
    const QLocale c = QLocale::c();
    const QString rounded = c.formattedDataSize(size, 1);
    const QString bound = c.formattedDataSize(kLargestFileRead, 0);
    if (rounded != c.formattedDataSize(kLargestFileRead, 1))
        return {QStringLiteral("%1 (%2 bytes)").arg(rounded).arg(size), bound};
    return {QStringLiteral("%1 bytes").arg(size), QStringLiteral("%1 bytes (%2)").arg(kLargestFileRead).arg(bound)};
}

const QString kNotOrdinary =
    QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so it was not read.");

// Reads into `bytes` (a byte larger than the file was) from its start.
bool readInto(int handle, QByteArray &bytes, QString *reason)
{
    qsizetype done = 0;
    for (;;) {
        // A full buffer means the file grew or fstat gave no usable size. Growth goes in 64 KiB
        // steps capped one byte past the bound, so the next full buffer fails the check above. A
        // file fstat gave as 0 starts with one byte of room; once that byte is read the buffer
        // grows to 65537 bytes or the bound plus one, whichever is smaller.
        if (done == bytes.size()) {
            // Grown since, or a size the file system does not know: a byte
            // past the bound tells a file above it.
            if (done > kLargestFileRead) {
                *reason = tooLargeReason(done);
                return false;
            }
            bytes.resize(qMin(done + 65536, qsizetype(kLargestFileRead) + 1));
        }
        // pread at the count read so far leaves the handle's own file offset unused; EINTR is
        // retried, and a zero return marks the end of the file.
        const ssize_t n = ::pread(handle, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = qt_error_string(errno);
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    // Trimmed to what was read, dropping the spare byte and any unused grown room.
    bytes.truncate(done);
    return true;
}

} // namespace

std::optional<QString> missingTargetReason(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // Works on the path as given, not through a walk: only an entry that is itself a link, whose
    // target's stat then fails with ENOENT, gets the dangling-link sentence. Any other outcome
    // leaves the caller's reason.
    if (::lstat(native.constData(), &info) != 0 || !S_ISLNK(info.st_mode) || ::stat(native.constData(), &info) == 0 ||
        errno != ENOENT)
        return std::nullopt;
    return QStringLiteral("It is a link to\n%1\nwhich is not there (on a drive or in a folder that is not mounted "
                          "now, say).")
        .arg(QDir::toNativeSeparators(shownPath(QFile::symLinkTarget(path))));
}

FileHandle openKnownFile(int folder, const QByteArray &name,
                         const std::function<bool(const struct stat &info, int handle)> &fits, struct stat *info)
{
    const FileHandle held = holdChild(folder, name);
    struct stat named {};
    // The first check is on the entry held by name, before anything is opened to read, so fits
    // gets -1 as the handle.
    if (!held.isOpen() || ::fstat(held.get(), &named) != 0 || !fits(named, -1))
        return {};
    FileHandle opened = openHeld(held.get(), folder, name, Access::Read);
    // The opened file must have the device and inode checked first and pass fits again with its
    // real handle; anything swapped in between yields an empty handle. info must not be null.
    if (!opened.isOpen() || ::fstat(opened.get(), info) != 0 || info->st_dev != named.st_dev ||
        info->st_ino != named.st_ino || !fits(*info, opened.get()))
        return {};
    return opened;
}

std::optional<QByteArray> readWalked(const WalkedPath &walked, HeldFile *file, QString *reason)
{
    // A name the walk found missing reports ENOENT; a failed hold reports its own errno.
    if (!walked.exists || !holdFile(walked.folder.get(), walked.name, *file)) {
        *reason = qt_error_string(walked.exists ? errno : ENOENT);
        return std::nullopt;
    }
    // The type is checked before readability, so a folder or pipe gets the not-ordinary sentence
    // rather than a permission error.
    if (!S_ISREG(file->info.st_mode)) {
        *reason = kNotOrdinary;
        return std::nullopt;
    }
    if (!file->readable.isOpen()) {
        *reason = qt_error_string(EACCES);
        return std::nullopt;
    }
    QByteArray bytes;
    if (!readAll(file->readable.get(), bytes, reason))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readFile(const QString &path, QString *error, FileStamp *stamp)
{
    QString reason;
    const std::optional<WalkedPath> walked = walkPath(path, &reason);
    HeldFile file;
    std::optional<QByteArray> bytes = walked ? readWalked(*walked, &file, &reason) : std::nullopt;
    if (!bytes) {
        // The dangling-link sentence is tried only where the walk failed or found nothing under
        // the name; otherwise the read's own reason stands.
        if (!walked || !walked->exists)
            reason = missingTargetReason(path).value_or(reason);
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, reason);
        return std::nullopt;
    }
    if (stamp)
        *stamp = stampOf(*bytes, file.readable.get());
    return bytes;
}

bool readAll(int handle, QByteArray &bytes, QString *reason)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    // A file whose recorded size is over the bound fails before any memory is taken; one that
    // grows past it while being read fails in readInto.
    if (qint64(info.st_size) > kLargestFileRead) {
        *reason = tooLargeReason(info.st_size);
        return false;
    }
    try {
        // Exactly a byte more than the file holds (resize() would round the
        // room up), so that its end is seen without growing the buffer.
        bytes = QByteArray(qsizetype(info.st_size > 0 ? info.st_size : 0) + 1, Qt::Uninitialized);
        return readInto(handle, bytes, reason);
    } catch (const std::bad_alloc &) {
        bytes = QByteArray();
        *reason = kNoMemoryReason;
        return false;
    }
}

QString describe(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1\n%2\n%3").arg(what, QDir::toNativeSeparators(shownPath(path)), reason);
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

std::optional<QByteArray> readOrdinaryFileAt(int folder, const QByteArray &name)
{
    struct stat info {};
    const FileHandle handle =
        openKnownFile(folder, name, [](const struct stat &known, int) { return isOrdinaryFile(known); }, &info);
    QByteArray bytes;
    QString ignored;
    if (!handle.isOpen() || !readAll(handle.get(), bytes, &ignored))
        return std::nullopt;
    return bytes;
}

} // namespace hoardlin
