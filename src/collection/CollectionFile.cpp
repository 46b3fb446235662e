#include "collection/CollectionFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Codec.h"
#include "platform/DataFolder.h"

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

QString systemError(int code = errno)
{
    return qt_error_string(code);
}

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

// ---------------------------------------------------------------------------
// Reading

// Reads everything from the start of an open file.
bool readAll(int handle, QByteArray &bytes, QString *reason)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        *reason = systemError();
        return false;
    }
    bytes.resize(qsizetype(info.st_size > 0 ? info.st_size : 0));
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(done + 65536); // grown since, or a size the file system does not know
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
    return true;
}

std::optional<QByteArray> readBytes(const QString &path, QString *error, FileStamp *stamp = nullptr)
{
    const auto fail = [&](const QString &reason) -> std::optional<QByteArray> {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, reason);
        return std::nullopt;
    };
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return fail(systemError());
    QByteArray bytes;
    QString reason;
    const bool read = readAll(handle, bytes, &reason);
    if (read && stamp)
        *stamp = stampOf(bytes, handle);
    ::close(handle);
    if (!read)
        return fail(reason);
    return bytes;
}

enum class Links { Followed, NotFollowed };

// The bytes of an ordinary file, and what it is, in *info. Anything else (a
// pipe, a device, a folder, with NotFollowed a link) is never opened, so
// nothing waits on it; it gives nothing, as does a file that cannot be read.
std::optional<QByteArray> readOrdinaryFile(const QString &path, Links links, struct stat *info = nullptr)
{
    const QByteArray native = QFile::encodeName(path);
    const bool follow = links == Links::Followed;
    struct stat named {};
    if ((follow ? ::stat(native.constData(), &named) : ::lstat(native.constData(), &named)) != 0 ||
        !S_ISREG(named.st_mode))
        return std::nullopt;
    // Should something else take its place meanwhile, the open does not wait
    // on it, and what it opened is looked at again.
    const int handle = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (handle < 0)
        return std::nullopt;
    struct stat opened {};
    QByteArray bytes;
    QString ignored;
    const bool read = ::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino && readAll(handle, bytes, &ignored);
    ::close(handle);
    if (!read)
        return std::nullopt;
    if (info)
        *info = opened;
    return bytes;
}

// ---------------------------------------------------------------------------
// Writing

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
        *reason = systemError();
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

// Writes all the bytes at the start of an open file, cuts it there, then
// puts the data on the disk.
bool overwrite(int handle, const QByteArray &bytes, QString *reason)
{
    if (!writeFully(handle, bytes, reason))
        return false;
    if (::ftruncate(handle, off_t(bytes.size())) != 0 || syncCall()(handle) != 0) {
        *reason = systemError();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Copies of old bytes
//
// A copy is written and synced under a working name, then given its copy
// name, and its folder is synced: whatever stands under a copy's name was
// finished by the program. Names: "." and the file's name, then
// ".before-saving-" for a copy or ".copying-" for a working file, then (in
// the state folder) the tag of the file's folder and "-", then six letters
// or digits that make the name unique.

const QString kCopyMark = QStringLiteral(".before-saving-");
const QString kWorkingMark = QStringLiteral(".copying-");
constexpr qsizetype kUniqueLength = 6;
// The longest name a file system takes, in bytes.
constexpr qsizetype kLongestName = 255;

SyncCall &folderSyncCall()
{
    static SyncCall call = &::fsync;
    return call;
}

// Puts a folder's entries (a name just made) on the disk. A file system that
// cannot sync a folder keeps its entries by other means.
bool folderSynced(const QString &folder, QString *reason)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        *reason = systemError();
        return false;
    }
    const bool synced = folderSyncCall()(handle) == 0 || errno == EINVAL || errno == EROFS;
    if (!synced)
        *reason = systemError();
    ::close(handle);
    return synced;
}

// A copy in the state folder names the folder of its file by this tag, the
// same however the folder is named (a final "/", a link on the way).
QString folderTag(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray id =
        QCryptographicHash::hash((canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(id.toHex().left(16));
}

// A copy's or a working file's name up to its unique ending. The file's name
// is cut, between characters, where the whole name would not fit in a name's
// bytes with either mark.
QString copyStem(const QString &fileName, const QString &mark, const QString &tag)
{
    const QString tail = tag.isEmpty() ? QString() : tag + QLatin1Char('-');
    const qsizetype room =
        kLongestName - 1 - std::max(kCopyMark.size(), kWorkingMark.size()) - tail.size() - kUniqueLength;
    QString name = fileName;
    while (QFile::encodeName(name).size() > room) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return QLatin1Char('.') + name + mark + tail;
}

// Whether no one but the running user may put a file in the folder.
bool ownFolder(const QString &folder, QString *reason)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        *reason = systemError();
        return false;
    }
    if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    *reason = QStringLiteral("Other users may put files in %1").arg(QDir::toNativeSeparators(folder));
    return false;
}

// The state folder, as long as it is the user's own; with Made, made where
// missing (each missing folder on its way for the user alone).
enum class Missing { Made, Left };
bool ownStateFolder(Missing missing, QString *folder, QString *reason)
{
    const QString wanted = QDir::cleanPath(stateFolder());
    if (missing == Missing::Made) {
        QString made;
        for (const QString &part : wanted.split(QLatin1Char('/'))) {
            made += part;
            if (!made.isEmpty() && ::mkdir(QFile::encodeName(made).constData(), 0700) != 0 && errno != EEXIST) {
                *reason = systemError() + QLatin1Char(' ') + QDir::toNativeSeparators(made);
                return false;
            }
            made += QLatin1Char('/');
        }
    }
    if (!ownFolder(wanted, reason))
        return false;
    *folder = wanted;
    return true;
}

// Gives a whole working file a copy's name (stem and a unique ending),
// never in place of another file.
bool nameCopy(const QByteArray &working, const QString &stem, QString *copyPath, QString *reason)
{
    static const char kUnique[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = stem;
        for (qsizetype i = 0; i < kUniqueLength; ++i)
            name += QLatin1Char(kUnique[QRandomGenerator::global()->bounded(int(sizeof kUnique) - 1)]);
        const QByteArray target = QFile::encodeName(name);
        int renamed = ::renameat2(AT_FDCWD, working.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system that cannot be asked to keep a file: no other
            // writer makes copies in this folder while the program holds it.
            struct stat taken {};
            if (::lstat(target.constData(), &taken) == 0)
                continue;
            renamed = ::rename(working.constData(), target.constData());
        }
        if (renamed == 0) {
            *copyPath = name;
            return true;
        }
        if (errno != EEXIST) {
            *reason = systemError();
            return false;
        }
    }
    *reason = systemError(EEXIST);
    return false;
}

// Makes a copy of a file's old bytes, whole and on the disk under its name:
// beside the file where only the user may put files in its folder, else in
// the state folder.
bool makeCopy(const QString &path, const QByteArray &old, QString *copyPath, QString *reason)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString why;
    QList<std::pair<QString, QString>> places;
    if (ownFolder(folder, &why))
        places.append({folder, QString()});
    QString state;
    if (ownStateFolder(Missing::Made, &state, &why))
        places.append({state, folderTag(folder)});
    for (const auto &[place, tag] : places) {
        const QString stem = place + QLatin1Char('/');
        QByteArray working = QFile::encodeName(stem + copyStem(info.fileName(), kWorkingMark, tag)) +
            QByteArray(kUniqueLength, 'X');
        const int handle = ::mkostemp(working.data(), O_CLOEXEC);
        if (handle < 0) {
            why = systemError();
            continue;
        }
        bool made = writeFully(handle, old, &why);
        if (made && syncCall()(handle) != 0) {
            why = systemError();
            made = false;
        }
        ::close(handle);
        if (!made || !nameCopy(working, stem + copyStem(info.fileName(), kCopyMark, tag), copyPath, &why)) {
            ::unlink(working.constData());
            continue;
        }
        if (folderSynced(place, &why))
            return true;
        ::unlink(QFile::encodeName(*copyPath).constData());
    }
    *reason = QStringLiteral("No safe copy of its old content could be made first: ") + why;
    return false;
}

// Whether the old bytes go to a copy before a write in place.
enum class OldBytes { Copied, NotCopied };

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
    QString copy;
    if (!readAll(handle, old, reason) || (keep == OldBytes::Copied && !makeCopy(path, old, &copy, reason))) {
        ::close(handle);
        return false;
    }
    const QByteArray copyName = QFile::encodeName(copy);
    if (overwrite(handle, bytes, reason)) {
        if (written)
            *written = stampOf(bytes, handle);
        // The new bytes are on the disk: closing cannot lose them.
        ::close(handle);
        if (!copy.isEmpty())
            ::unlink(copyName.constData());
        return true;
    }
    QString ignored;
    const bool putBack = overwrite(handle, old, &ignored);
    ::close(handle);
    if (copy.isEmpty())
        return false;
    if (putBack) {
        ::unlink(copyName.constData());
    } else {
        *reason += QStringLiteral("\nIts old content could not be put back; a copy of it is kept in ") +
            QDir::toNativeSeparators(copy);
    }
    return false;
}

// Replaces the file through a new file renamed into place. Where the file
// has several names, or its folder refuses the new file or the rename (a
// file of another user in a shared folder, a file mounted on its own, a
// folder that takes no new file), the file itself is written instead.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                OldBytes keep = OldBytes::Copied)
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
    if (replacing && !mayWrite(path, old))
        return fail(QStringLiteral("The file is read-only: its permissions do not allow it to be written."));
    QString reason;
    const auto inPlace = [&] { return rewriteInPlace(path, bytes, keep, &reason, written) || fail(reason); };
    const auto inPlaceOr = [&](const QString &refused) { return replacing ? inPlace() : fail(refused); };
    if (replacing && old.st_nlink > 1)
        return inPlace();

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return inPlaceOr(file.errorString());
    if (replacing)
        takeOwnerAndMode(file.handle(), old);
    if (file.write(bytes) != bytes.size()) {
        reason = file.errorString();
    } else if (syncedToDisk(file, &reason)) {
        struct stat made {};
        const bool known = ::fstat(file.handle(), &made) == 0;
        // The new file is whole; only its rename into place can fail now.
        if (!file.commit())
            return inPlaceOr(file.errorString());
        if (written) {
            // The renamed file's times, as long as nobody has put another
            // file in its place since.
            *written = stampOfBytes(bytes);
            const qint64 seenAt = nowNs();
            struct stat now {};
            if (known && ::stat(native.constData(), &now) == 0 && now.st_dev == made.st_dev &&
                now.st_ino == made.st_ino && qint64(now.st_size) == bytes.size())
                setWhereAndWhen(*written, now, seenAt);
        }
        return true;
    }
    file.cancelWriting();
    return fail(reason);
}

} // namespace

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

void SetSyncCallForTesting(SyncCall call)
{
    syncCall() = call ? call : &::fdatasync;
}

void SetFolderSyncCallForTesting(SyncCall call)
{
    folderSyncCall() = call ? call : &::fsync;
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
    return SplitCollectionLines(decodeWindows1252(*bytes));
}

std::optional<QString> ReadCollectionText(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readBytes(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return decodeWindows1252(*bytes);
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
    return writeBytes(path, encodeWindows1252(text), error, nullptr);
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

QList<InterruptedSave> FindInterruptedSaves(const QString &folder, const QStringList &fileNames)
{
    QList<InterruptedSave> found;
    const QString marks = QStringLiteral("(%1|%2)").arg(QRegularExpression::escape(kCopyMark),
                                                        QRegularExpression::escape(kWorkingMark));
    const auto look = [&](const QString &place, const QString &tag) {
        const QRegularExpression leftName(QStringLiteral("^\\.(.+)") + marks +
                                          (tag.isEmpty() ? QString() : QRegularExpression::escape(tag + '-')) +
                                          QStringLiteral("[A-Za-z0-9]{%1}$").arg(kUniqueLength));
        const QStringList names =
            QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QRegularExpressionMatch match = leftName.match(name);
            if (!match.hasMatch() || !fileNames.contains(match.captured(1)))
                continue;
            const QString left = QDir(place).filePath(name);
            struct stat info {};
            const std::optional<QByteArray> bytes = readOrdinaryFile(left, Links::NotFollowed, &info);
            if (!bytes || info.st_uid != ::geteuid())
                continue;
            const QString file = QDir(folder).filePath(match.captured(1));
            // A working file: the kill came before the file was touched. A
            // copy of what the file holds now: nothing to choose.
            if (match.captured(2) == kWorkingMark || readOrdinaryFile(file, Links::Followed) == bytes) {
                ::unlink(QFile::encodeName(left).constData());
                continue;
            }
            found.append({file, left, QDateTime::fromMSecsSinceEpoch(nanoseconds(info.st_mtim) / 1'000'000), *bytes});
        }
    };
    look(folder, QString());
    QString state;
    QString ignored;
    if (ownStateFolder(Missing::Left, &state, &ignored))
        look(state, folderTag(folder));
    std::stable_sort(found.begin(), found.end(), [](const InterruptedSave &a, const InterruptedSave &b) {
        return a.file != b.file ? a.file < b.file : a.made < b.made;
    });
    return found;
}

bool PutBackInterruptedSave(const InterruptedSave &save, QString *error)
{
    return writeBytes(save.file, save.bytes, error, nullptr, OldBytes::NotCopied);
}

bool DiscardInterruptedSave(const InterruptedSave &save, QString *error)
{
    if (::unlink(QFile::encodeName(save.copy).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = describe(QStringLiteral("The copy could not be removed:"), save.copy, systemError());
    return false;
}

} // namespace hoardlin
