#include "collection/SafetyCopies.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/FileIo.h"
#include "platform/DataFolder.h"

namespace hoardlin {

using namespace fileio;

namespace {

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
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

} // namespace

bool MakeSafetyCopy(const QString &path, const QByteArray &old, QString *copyPath, QString *reason)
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
        if (made && syncData(handle) != 0) {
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

void SetFolderSyncCallForTesting(SyncCall call)
{
    folderSyncCall() = call ? call : &::fsync;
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
