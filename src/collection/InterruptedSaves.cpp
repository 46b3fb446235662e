#include "collection/InterruptedSaves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/FileIo.h"
#include "collection/FileWriter.h"
#include "platform/DataFolder.h"

namespace hoardlin {

using namespace fileio;

namespace {

using Place = std::shared_ptr<const SafetyCopyPlace>;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// What a search reads: an ordinary file of the user's, no larger than the
// program reads; or, beside a file in a folder others may write in, a copy
// the rule for such folders trusts, once it is open as `handle` (-1: not
// yet, all but its access list).
bool readableLeftover(const struct stat &info, const SharedCopiesRule *shared, int handle)
{
    return (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && qint64(info.st_size) <= kLargestFileRead) ||
        (shared && (handle < 0 ? shared->mayTrust(info) : shared->trusts(handle, info)));
}

// The bytes of a leftover in a place, read only when what stands under its
// name is known (type, owner, size, and for a shared copy, group, mode,
// names and, once it is open, its access list). The name is looked up once,
// without following a link, into a handle that opens nothing (a pipe
// swapped in is not opened, nor waited on); only what that handle holds is
// then opened, and looked at again. When it got there, in *info.
std::optional<QByteArray> readLeftover(const SafetyCopyPlace &place, const QByteArray &name, struct stat *info,
                                       const SharedCopiesRule *shared)
{
    const int found = ::openat(place.handle, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (found < 0)
        return std::nullopt;
    struct stat named {};
    int handle = -1;
    if (::fstat(found, &named) == 0 && readableLeftover(named, shared, -1)) {
        handle = ::open(QByteArray("/proc/self/fd/" + QByteArray::number(found)).constData(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (handle < 0 && errno == ENOENT) // no /proc: the name once more, still followed by no link
            handle = ::openat(place.handle, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    ::close(found);
    if (handle < 0)
        return std::nullopt;
    QByteArray bytes;
    QString ignored;
    const bool read = ::fstat(handle, info) == 0 && readableLeftover(*info, shared, handle) &&
        info->st_dev == named.st_dev && info->st_ino == named.st_ino && readAll(handle, bytes, &ignored);
    ::close(handle);
    if (!read)
        return std::nullopt;
    return bytes;
}

// Every name in an open folder.
QStringList namesIn(const SafetyCopyPlace &place)
{
    QStringList names;
    for (const QByteArray &name : namesInFolder(place.handle))
        names.append(QFile::decodeName(name));
    names.sort();
    return names;
}

// Whether a copy needs no question while its file holds `now`: that is
// either the copy's bytes or all that the copy's write was putting there.
bool settledBy(const InterruptedSave &save, const std::optional<QByteArray> &now)
{
    return now && (*now == save.bytes || (!save.wrote.isEmpty() && WroteOf(*now) == save.wrote));
}

// Puts the file's data, and its name in its folder, on the disk, so that a
// copy of it may go: nothing the disk has yet to write can tear the file
// afterwards. A file that is not there has only its folder to put.
bool fileOnDisk(const QString &file, QString *reason)
{
    const int handle = ::open(native(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0 && errno != ENOENT) {
        *reason = systemError();
        return false;
    }
    if (handle >= 0) {
        struct stat info {};
        bool synced = false;
        if (::fstat(handle, &info) != 0)
            *reason = systemError();
        else if (!S_ISREG(info.st_mode))
            *reason = QStringLiteral("It is not an ordinary file.");
        else if (syncData(handle) != 0)
            *reason = systemError();
        else
            synced = true;
        ::close(handle);
        if (!synced)
            return false;
    }
    return folderSynced(QFileInfo(file).absolutePath(), reason);
}

// Whether an earlier copy of a file needs no question once a later copy of
// it is there: the later one holds the same bytes, or all that the earlier
// one's write was putting in the file (so that write ended).
bool settledByLater(const InterruptedSave &earlier, const InterruptedSave &later)
{
    return earlier.file == later.file &&
        (later.bytes == earlier.bytes || (!earlier.wrote.isEmpty() && WroteOf(later.bytes) == earlier.wrote));
}

} // namespace

QList<InterruptedSave> FindInterruptedSaves(const QString &folder, const QStringList &fileNames)
{
    QList<InterruptedSave> found;
    QList<Place> places;
    if (const Place beside = OpenedCopyPlace(folder))
        places.append(beside);
    if (const Place state = ExistingStateCopyPlace(folder))
        places.append(state);
    // Beside each file, the rule for copies of other users, for a file the
    // user may write.
    QHash<QString, std::optional<SharedCopiesRule>> sharedRules;
    const auto sharedRule = [&](const Place &place, const QString &fileName) -> const SharedCopiesRule * {
        if (!place->tag.isEmpty())
            return nullptr;
        auto rule = sharedRules.find(fileName);
        if (rule == sharedRules.end()) {
            const QString file = QDir(folder).filePath(fileName);
            std::optional<SharedCopiesRule> made;
            if (::faccessat(AT_FDCWD, native(file).constData(), W_OK, AT_EACCESS) == 0)
                made.emplace(*place, file);
            rule = sharedRules.insert(fileName, made);
        }
        return *rule && (*rule)->fits() ? &**rule : nullptr;
    };
    for (const Place &place : std::as_const(places)) {
        const LeftoverNames leftoverNames(*place);
        for (const QString &name : namesIn(*place)) {
            const std::optional<LeftoverName> left = leftoverNames.read(name);
            if (!left || !fileNames.contains(left->fileName))
                continue;
            const QByteArray nativeName = native(name);
            struct stat info {};
            if (left->working) {
                // A working file: the kill came before the file was touched.
                if (::fstatat(place->handle, nativeName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                    RemoveFromPlace(*place, name);
                continue;
            }
            const std::optional<QByteArray> bytes =
                readLeftover(*place, nativeName, &info, sharedRule(place, left->fileName));
            if (!bytes)
                continue;
            InterruptedSave save{QDir(folder).filePath(left->fileName),
                                 place->path + QLatin1Char('/') + name,
                                 QDateTime::fromMSecsSinceEpoch(nanoseconds(info.st_mtim) / 1'000'000),
                                 *bytes,
                                 left->wrote,
                                 info.st_uid,
                                 place};
            QString unsynced;
            if (settledBy(save, ReadFileBytes(save.file)) && fileOnDisk(save.file, &unsynced))
                RemoveFromPlace(*place, name);
            else
                found.append(std::move(save));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const InterruptedSave &a, const InterruptedSave &b) {
        return a.file != b.file ? a.file < b.file : a.made > b.made;
    });
    // From the latest copy of a file to its earliest: one that a later copy
    // settles goes, and what it held stays in that later copy.
    QList<InterruptedSave> asked;
    for (InterruptedSave &save : found) {
        const bool settled = std::any_of(asked.cbegin(), asked.cend(), [&](const InterruptedSave &later) {
            return settledByLater(save, later);
        });
        if (settled)
            RemoveFromPlace(*save.place, QFileInfo(save.copy).fileName());
        else
            asked.append(std::move(save));
    }
    return asked;
}

bool StillInterrupted(const InterruptedSave &save, std::optional<QByteArray> *fileNow)
{
    std::optional<QByteArray> now = ReadFileBytes(save.file);
    if (settledBy(save, now) && DiscardInterruptedSave(save))
        return false;
    if (fileNow)
        *fileNow = std::move(now);
    return true;
}

bool PutBackInterruptedSave(const InterruptedSave &save, QString *error)
{
    return writeBytes(save.file, save.bytes, error, nullptr, OldBytes::NotCopied);
}

bool DiscardInterruptedSave(const InterruptedSave &save, QString *error)
{
    QString reason;
    if (!fileOnDisk(save.file, &reason)) {
        if (error)
            *error = describe(QStringLiteral("The copy could not be removed:"), save.copy,
                              QStringLiteral("%1 could not be put on the disk first: %2")
                                  .arg(QFileInfo(save.file).fileName(), reason));
        return false;
    }
    const bool gone = save.place ? RemoveFromPlace(*save.place, QFileInfo(save.copy).fileName())
                                 : ::unlink(native(save.copy).constData()) == 0 || errno == ENOENT;
    if (gone)
        return true;
    if (error)
        *error = describe(QStringLiteral("The copy could not be removed:"), save.copy, systemError());
    return false;
}

bool StillToBeAsked(const InterruptedSave &save, const std::optional<QByteArray> &fileNow)
{
    // As StillInterrupted tells it: a copy the file settles goes only once
    // the file is on the disk.
    QString unsynced;
    return !settledBy(save, fileNow) || !fileOnDisk(save.file, &unsynced);
}

void RemoveUnfinishedSaves(const QString &folder, const QStringList &fileNames)
{
    // Where a file is a link, its writes went where the link leads, as the
    // writer follows it: its new files stand beside the file it names.
    QMap<QString, QStringList> namesByFolder{{folder, fileNames}};
    for (const QString &name : fileNames) {
        const QString path = QDir(folder).filePath(name);
        struct stat info {};
        QString unfollowed;
        std::optional<QString> target;
        if (::lstat(native(path).constData(), &info) == 0 && S_ISLNK(info.st_mode))
            target = followedLinks(path, &unfollowed);
        if (target) {
            const QFileInfo named(*target);
            namesByFolder[named.absolutePath()].append(named.fileName());
        }
    }
    for (auto it = namesByFolder.cbegin(); it != namesByFolder.cend(); ++it) {
        const Place place = OpenedCopyPlace(it.key());
        if (!place)
            continue;
        for (const QString &name : namesIn(*place)) {
            const std::optional<QString> file = FileOfNewFile(name);
            struct stat info {};
            if (file && it.value().contains(*file) &&
                ::fstatat(place->handle, native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
                RemoveFromPlace(*place, name);
        }
    }
}

} // namespace hoardlin
