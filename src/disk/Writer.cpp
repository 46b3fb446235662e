#include "disk/Writer.h"

#include "disk/WriterParts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Locks.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"
#include "disk/Users.h"

namespace hoardlin::writing {

// Whether the running user may write the file (`name` in `folder`, as
// `info` describes it); where not, why in *reason. The super-user may write
// any file, but one that nobody may write (no write bit at all) was made
// read-only on purpose and is left alone.
bool mayWrite(int folder, const QByteArray &name, const struct stat &info, QString *reason)
{
    static const QString readOnly =
        QStringLiteral("The file is read-only: its permissions do not allow it to be written.");
    if (::geteuid() == 0) {
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
            return true;
        *reason = readOnly;
        return false;
    }
    if (userMayWrite(folder, name))
        return true;
    if (errno != EACCES)
        *reason = systemError();
    else if (info.st_uid != ::geteuid())
        *reason = QStringLiteral("The file belongs to %1, and its permissions do not allow you to write it.")
                      .arg(userNameForMessage(info.st_uid));
    else
        *reason = readOnly;
    return false;
}

} // namespace hoardlin::writing

namespace hoardlin {
namespace {

using namespace writing;

QString nothingWrittenReason(const QString &walkFailed)
{
    static const QLatin1String notFollowed(" Such a link is not followed.");
    if (!walkFailed.endsWith(notFollowed))
        return walkFailed;
    return walkFailed.chopped(1) + QStringLiteral(", so nothing was written.");
}

// What stands under the target's name before the write: false, with why in
// *reason, where it may not be written at all.
bool oldFileWritable(const WriteTarget &target, const HeldFile &old, const WriteWay &way, QString *reason)
{
    if (S_ISLNK(old.info.st_mode)) { // put there since the walk
        *reason = systemError(ELOOP);
        return false;
    }
    if (!S_ISREG(old.info.st_mode)) {
        *reason = QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so nothing was written "
                                 "over it.");
        return false;
    }
    if (qint64(old.info.st_size) > kLargestFileRead && !way.anyOldSize) {
        *reason = tooLargeReason(old.info.st_size);
        return false;
    }
    if (*reason = refusedByFlags(old.flags); !reason->isEmpty())
        return false;
    // The system's guard of shared folders keeps a user from opening to
    // write another user's file in a folder like /tmp (the kernel's
    // protected_regular rule): applied whether or not this system has it on.
    struct stat holder {};
    if (::fstat(target.file.folder.get(), &holder) != 0) {
        *reason = systemError();
        return false;
    }
    if (!fileWrittenInFolder(old.info, holder)) {
        *reason = QStringLiteral("%1 is another user's file in %2, a folder where every user may put files. Such a "
                                 "file is not written into or over, so nothing was written.")
                      .arg(QDir::toNativeSeparators(shownPath(target.file.path)),
                           QDir::toNativeSeparators(shownPath(QFileInfo(target.file.path).path())));
        return false;
    }
    // A file that takes another's rights owes the file it replaces nothing
    // of who may use it: it is made anew wherever it can be.
    return way.rule.kind == NewFileRule::Like || mayWrite(target.file.folder.get(), target.file.name, old.info, reason);
}

// Which way a write goes, decided once, before anything is made.
enum class WayOfWriting {
    ThroughNewFile, // a new file takes the old one's name (or a name where none stood)
    InPlace,        // the old file itself is written (see writeInPlace)
};

// The way of a write over `old` (none: where no file stands): in place for a
// file with a second name, which a new file would part from its other
// names, and for another user's file, to which only the super-user can give
// a new file (unless the new file is to have another file's rights anyway);
// else through a new file, which falls back to writing in place only where
// it cannot be made or named (Replaced::Refused).
WayOfWriting wayOfWriting(const HeldFile *old, const WriteWay &way)
{
    if (!old)
        return WayOfWriting::ThroughNewFile;
    const bool anew = way.rule.kind == NewFileRule::Like;
    if (old->info.st_nlink > 1 || (!anew && ::geteuid() != 0 && old->info.st_uid != ::geteuid()))
        return WayOfWriting::InPlace;
    return WayOfWriting::ThroughNewFile;
}

// Where `name` in `folder` is a link to nothing: where it points.
std::optional<QByteArray> targetOfLinkToNothing(int folder, const QByteArray &name)
{
    struct stat named {};
    struct stat pointed {};
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(named.st_mode) ||
        ::fstatat(folder, name.constData(), &pointed, 0) == 0 || errno != ENOENT)
        return std::nullopt;
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t got = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    target.truncate(got > 0 ? got : 0);
    return target;
}

} // namespace

using namespace writing;

std::optional<WriteTarget> walkTarget(const QString &path, QString *reason)
{
    const QByteArray bytes = QFile::encodeName(path);
    const qsizetype slash = bytes.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    std::optional<WalkedPath> named = walkFolder(folder, reason);
    if (!named) {
        *reason = nothingWrittenReason(*reason);
        return std::nullopt;
    }
    return walkTargetIn(named->folder.get(), named->followed, bytes.mid(slash + 1), reason);
}

std::optional<WriteTarget> walkTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                        QString *reason)
{
    // A path that ends in "/" names a folder.
    const QByteArray last = name.isEmpty() ? QByteArray(".") : name;
    // A link to nothing (its target on a drive not mounted now, say) makes
    // no file where it points.
    if (const std::optional<QByteArray> target = targetOfLinkToNothing(folder, last)) {
        *reason = QStringLiteral("It is a link to\n%1\nwhich is not there (on a drive or in a folder that is not "
                                 "mounted now, say), so nothing was written.")
                      .arg(QDir::toNativeSeparators(shownPath(*target)));
        return std::nullopt;
    }
    std::optional<WalkedPath> file = walkPathFrom(folder, folderPath, last, reason);
    if (!file) {
        *reason = nothingWrittenReason(*reason);
        return std::nullopt;
    }
    WriteTarget target;
    target.named.folder = holdFolder(folder, ".", Links::Followed);
    if (!target.named.folder.isOpen()) {
        *reason = systemError();
        return std::nullopt;
    }
    target.named.name = last;
    target.named.followed = folderPath;
    target.named.path = shownPath(folderPath);
    target.named.exists = true;
    target.file = std::move(*file);
    return target;
}

std::optional<WriteTarget> ownTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                       QString *reason)
{
    if (const std::optional<struct stat> standing = infoAt(folder, name); standing && S_ISLNK(standing->st_mode)) {
        *reason = QStringLiteral("It is a link, and the program's own files are never written through one, so "
                                 "nothing was written.");
        return std::nullopt;
    }
    const QByteArray path = joinedPath(folderPath, name);
    WriteTarget target;
    target.named.folder = holdFolder(folder, ".", Links::Followed);
    target.file.folder = holdFolder(folder, ".", Links::Followed);
    if (!target.named.folder.isOpen() || !target.file.folder.isOpen()) {
        *reason = systemError();
        return std::nullopt;
    }
    target.named.name = target.file.name = name;
    target.named.followed = folderPath;
    target.named.path = shownPath(folderPath);
    target.named.exists = true;
    target.file.followed = path;
    target.file.path = shownPath(path);
    target.file.exists = infoAt(folder, name).has_value();
    return target;
}

WriteOver writeOver(const WriteTarget &target, const QString &shown, const QByteArray &bytes, const WriteWay &way,
                    QString *error, FileStamp *written)
{
    if (error)
        error->clear();
    QString reason;
    const auto fail = [&] {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), shown, reason);
        return WriteOver::Failed;
    };
    const auto tell = [&](WriteOver over) {
        if (over == WriteOver::ChangedSince && error)
            *error = describe(QStringLiteral("The file could not be written:"), shown,
                              QStringLiteral("Another program changed it while it was being saved, so nothing was "
                                             "written."));
        // (What a take-back kept beside the list is named after.)
        if (over == WriteOver::TakenBack && error)
            *error = describe(QStringLiteral("The file could not be written:"), shown,
                              QStringLiteral("Another program changed it while it was being saved. The new version "
                                             "stood in its place for a moment, so that program may have seen it, "
                                             "and was then taken back: the file is as that program left it.") +
                                  (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason));
        return over == WriteOver::Failed ? fail() : over;
    };
    HeldFile old;
    const bool replacing = holdFile(target.file.folder.get(), target.file.name, old);
    if (!replacing && errno != ENOENT)
        return reason = systemError(), fail();
    // An ordinary file that is not what the decision was made on: nothing to
    // write (whatever else would keep it from being written).
    if (replacing && way.decidedOn && S_ISREG(old.info.st_mode) && !mayHoldDecided(old.info, *way.decidedOn))
        return tell(WriteOver::ChangedSince);
    if (replacing && !oldFileWritable(target, old, way, &reason))
        return fail();
    if (StepCall call = testSeams().writeLookedAt)
        call();
    // The one way into a write in place: the way decided here, or a file
    // that a new file turns out not to be able to replace (Refused, with
    // why in `reason`). The file is then open only through the write's own
    // handle (see rewriteInPlace: no lease is granted on a file open
    // elsewhere).
    const auto inPlace = [&] {
        old.readable.reset();
        return tell(writeInPlace(target, old, bytes, way, &reason, written));
    };
    const WayOfWriting decided = wayOfWriting(replacing ? &old : nullptr, way);
    if (decided == WayOfWriting::InPlace)
        return inPlace();
    QString unsynced;
    switch (replaceThroughNewFile(target, bytes, replacing ? &old : nullptr, way, &reason, &unsynced, written)) {
    case Replaced::Done:
        if (!unsynced.isEmpty() && error)
            *error = describe(QStringLiteral("The file was written, but it may not survive a power cut:"), shown,
                              QStringLiteral("It holds the new text, but its folder could not be put on the disk "
                                             "(%1), so a power cut soon may undo this save.")
                                  .arg(unsynced));
        return WriteOver::Written;
    case Replaced::Refused:
        return replacing ? inPlace() : fail();
    case Replaced::Changed:
        return tell(WriteOver::ChangedSince);
    case Replaced::TakenBack:
        return tell(WriteOver::TakenBack);
    case Replaced::Failed:
        break;
    }
    return fail();
}

bool writeTo(const WriteTarget &target, const QString &shown, const QByteArray &bytes, const WriteWay &way,
             QString *error, FileStamp *written)
{
    return writeOver(target, shown, bytes, way, error, written) == WriteOver::Written;
}

WriteOver writeFileOver(const QString &path, const QByteArray &bytes, const WriteWay &way, QString *error,
                        FileStamp *written)
{
    QString reason;
    const std::optional<WriteTarget> target = walkTarget(path, &reason);
    if (!target) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), path, reason);
        return WriteOver::Failed;
    }
    return writeOver(*target, path, bytes, way, error, written);
}

bool writeFile(const QString &path, const QByteArray &bytes, const WriteWay &way, QString *error, FileStamp *written)
{
    return writeFileOver(path, bytes, way, error, written) == WriteOver::Written;
}

FileHandle makeFileForFolder(int folder, const struct stat &folderInfo, const QByteArray &name, const GiveCall &fill)
{
    return makeNamedFile(folder, name, [&](int handle) {
        giveFolderDefaults(handle, folderInfo);
        return !fill || fill(handle);
    });
}

FileHandle makeFileForFolder(int folder, const QByteArray &name, const GiveCall &fill)
{
    const std::optional<struct stat> folderInfo = infoOf(folder);
    if (!folderInfo)
        return {};
    return makeFileForFolder(folder, *folderInfo, name, fill);
}

std::optional<QByteArray> writeNewUniqueFile(int folder, const QByteArray &workingStem, const QByteArray &stem,
                                             const QByteArray &bytes, const GiveWithReason &give, QString *reason)
{
    // Names tried before the making gives up on a folder where every one is
    // taken.
    constexpr int kNameAttempts = 100;
    QByteArray working;
    const FileHandle handle = makeWorkingFile(folder, workingStem, 0600, &working);
    if (!handle.isOpen()) {
        *reason = systemError();
        return std::nullopt;
    }
    bool made = (!give || give(handle.get(), reason)) && writeFully(handle.get(), bytes, reason);
    if (made && syncData(handle.get()) != 0) {
        *reason = systemError();
        made = false;
    }
    // The whole file takes its name, never in place of another file.
    const auto named = [&]() -> std::optional<QByteArray> {
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const QByteArray tried = stem + uniqueEnding();
            if (giveName(folder, working, tried, Naming::ReplacingNothing))
                return tried;
            if (errno != EEXIST) {
                *reason = systemError();
                return std::nullopt;
            }
        }
        *reason = systemError(EEXIST);
        return std::nullopt;
    };
    // Not through the gate: a file made here and not handed on holds only
    // the bytes it was given, which the caller still has; it goes only while
    // the name still names it (another program's file renamed over that
    // name meanwhile stays).
    const auto removeOwn = [&](const QByteArray &ownName) {
        const std::optional<struct stat> named = infoAt(folder, ownName);
        const std::optional<struct stat> own = infoOf(handle.get());
        if (named && own && sameFile(*named, *own))
            removeName(folder, ownName);
    };
    std::optional<QByteArray> name;
    if (made)
        name = named();
    if (!name) {
        removeOwn(working);
        return std::nullopt;
    }
    if (!folderSynced(folder, reason)) {
        removeOwn(*name);
        return std::nullopt;
    }
    return name;
}

bool writeHeldFile(int handle, const QByteArray &bytes, QString *reason)
{
    if (!writeFully(handle, bytes, reason))
        return false;
    if (syncData(handle) != 0) {
        *reason = systemError();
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

} // namespace hoardlin
