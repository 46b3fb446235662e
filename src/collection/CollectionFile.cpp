#include "collection/CollectionFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/FileIo.h"
#include "collection/FileWriter.h"
#include "collection/SafetyCopies.h"
#include "platform/Codec.h"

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

std::array<quint64, 2> digestOf(const QByteArray &bytes)
{
    return {quint64(qHashBits(bytes.constData(), size_t(bytes.size()), 0x5f3759df)),
            quint64(qHashBits(bytes.constData(), size_t(bytes.size()), 0x9e3779b9))};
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
    if (handle < 0)
        return fail(systemError());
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

} // namespace

namespace {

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

// Writes the file itself, so that every name it has (hard links) and
// whatever is mounted on it sees the new bytes. Its old bytes stand in a
// named copy until the new ones are on the disk (unless the caller keeps
// them safe). Should the write fail, the old bytes are put back; should even
// that fail, the copy stays and the message says where.
bool rewriteInPlace(const QString &path, const QByteArray &bytes, OldBytes keep, QString *reason,
                    FileStamp *written)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (handle < 0) {
        *reason = systemError();
        return false;
    }
    QByteArray old;
    if (!readAll(handle, old, reason)) {
        ::close(handle);
        return false;
    }
    std::optional<SafetyCopy> copy;
    if (keep == OldBytes::Copied) {
        copy = MakeSafetyCopy(path, old, bytes, reason);
        if (!copy) {
            ::close(handle);
            return false;
        }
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
            QDir::toNativeSeparators(copy->path());
    }
    return false;
}

} // namespace

namespace {

// Where the file stands: a link is followed to the file it names, as far as
// that goes, so that the link stays and the file it names gets the new bytes.
QString followedPath(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Writes the bytes to a new file beside the one at `path` (see NewFileName),
// puts them on the disk and renames the new file into its place. False with
// *refused set where the folder did not take the new file or its rename,
// so that the file may be written in place instead; false with *refused
// clear where the write itself failed. Nothing of the new file stays.
bool replaceThroughNewFile(const QString &path, const QByteArray &bytes, const struct stat *old, QString *reason,
                           bool *refused, FileStamp *written)
{
    const QFileInfo target(followedPath(path));
    const QByteArray name = QFile::encodeName(target.fileName());
    *refused = true;
    const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *reason = systemError();
        return false;
    }
    QByteArray newName;
    int handle = -1;
    for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
        newName = QFile::encodeName(NewFileName(target.fileName()));
        handle = ::openat(folder, newName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (handle < 0 && errno != EEXIST)
            break;
    }
    if (handle < 0) {
        *reason = systemError();
        ::close(folder);
        return false;
    }
    if (old)
        takeOwnerAndMode(handle, *old);
    bool done = false;
    if (!writeFully(handle, bytes, reason) || syncData(handle) != 0) {
        if (reason->isEmpty())
            *reason = systemError();
        *refused = false;
    } else {
        struct stat made {};
        const bool known = ::fstat(handle, &made) == 0;
        // The new file is whole and on the disk; only its rename into place
        // can fail now.
        if (::renameat(folder, newName.constData(), folder, name.constData()) != 0) {
            *reason = systemError();
        } else {
            done = true;
            if (written) {
                // The renamed file's times, as long as nobody has put another
                // file in its place since.
                *written = stampOfBytes(bytes);
                const qint64 seenAt = nowNs();
                struct stat now {};
                if (known && ::fstatat(folder, name.constData(), &now, 0) == 0 && now.st_dev == made.st_dev &&
                    now.st_ino == made.st_ino && qint64(now.st_size) == bytes.size())
                    setWhereAndWhen(*written, now, seenAt);
            }
        }
    }
    ::close(handle);
    if (!done)
        ::unlinkat(folder, newName.constData(), 0);
    ::close(folder);
    return done;
}

} // namespace

// Replaces the file through a new file renamed into place. Where the file
// has several names, or its folder refuses the new file or the rename (a
// file of another user in a shared folder, a file mounted on its own, a
// folder that takes no new file), the file itself is written instead.
bool fileio::writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                        OldBytes keep, OldSize oldSize)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), path, reason);
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat old {};
    const bool replacing = ::stat(native.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so nothing was written "
                                   "over it."));
    const bool tooLarge = replacing && qint64(old.st_size) > kLargestFileRead;
    if (tooLarge && oldSize == OldSize::Bounded)
        return fail(tooLargeReason(old.st_size));
    if (replacing && !mayWrite(path, old))
        return fail(QStringLiteral("The file is read-only: its permissions do not allow it to be written."));
    QString reason;
    const auto inPlace = [&] {
        if (tooLarge)
            return fail(tooLargeToWriteInPlaceReason(old.st_size));
        return rewriteInPlace(path, bytes, keep, &reason, written) || fail(reason);
    };
    if (replacing && old.st_nlink > 1)
        return inPlace();
    bool refused = false;
    if (replaceThroughNewFile(path, bytes, replacing ? &old : nullptr, &reason, &refused, written))
        return true;
    return replacing && refused ? inPlace() : fail(reason);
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
    return writeBytes(path, encodeWindows1252(text), error, nullptr, OldBytes::Copied, OldSize::Any);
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
