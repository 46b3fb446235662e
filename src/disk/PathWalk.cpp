#include "disk/PathWalk.h"
#include "disk/Users.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Folder.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"

namespace hoardlin {
namespace {

// The most links followed on the way to one file, as the system allows.
constexpr int kMostLinks = 40;
// The most times a part is looked at again because what stood there changed
// between the look and the open.
constexpr int kMostLooksAgain = 40;

QList<QByteArray> partsOf(const QByteArray &path)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

// How a walk goes beyond following the path: whether it makes the folders
// that are missing, and who is told each step.
struct WalkWay {
    bool make = false;
    WalkWatcher *watcher = nullptr;
};

// A walk under way: the folder held, its path as followed, the parts left.
struct Walk {
    FileHandle folder;
    QByteArray done;
    QList<QByteArray> left;
    WalkWay way;
    int links = 0;
    int looksAgain = 0;
    QString *reason = nullptr;

    std::nullopt_t fail(const QByteArray &at, int error)
    {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(at)), qt_error_string(error));
        errno = error;
        return std::nullopt;
    }

    // What the folder held is, for the watcher.
    std::optional<struct stat> held()
    {
        std::optional<struct stat> info = infoOf(folder.get());
        if (!info)
            fail(done, errno);
        return info;
    }

    // Where a watcher ended the walk.
    std::nullopt_t stopped(const QByteArray &at)
    {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(at)), qt_error_string(EPERM));
        errno = EPERM;
        return std::nullopt;
    }

    // Where the walk ends: `name` in the folder held, `followed` as it went.
    WalkedPath endAt(const QByteArray &name, const QByteArray &followed, bool exists)
    {
        WalkedPath walked;
        walked.folder = std::move(folder);
        walked.name = name;
        walked.followed = followed;
        walked.path = shownPath(followed);
        walked.exists = exists;
        return walked;
    }

    bool fromRoot()
    {
        folder = holdFolder(AT_FDCWD, "/", Links::Followed);
        done = "/";
        if (!folder.isOpen())
            return false;
        if (!way.watcher)
            return true;
        const std::optional<struct stat> info = held();
        if (!info)
            return false;
        if (!way.watcher->reached(done, folder.get(), *info))
            return stopped(done), false;
        return true;
    }

    // The folder's own parent, as the system goes up: from the folder held,
    // whatever its path has grown to.
    bool up()
    {
        FileHandle parent = holdFolder(folder.get(), "..", Links::Followed);
        if (!parent.isOpen())
            return false;
        folder = std::move(parent);
        done = parentPath(done);
        return true;
    }

    // Follows the link `part` (looked at as `info`): its target's parts go
    // before the parts left. False, with why in *reason, where it may not be
    // followed.
    bool follow(const QByteArray &part, const struct stat &info)
    {
        const QByteArray next = joinedPath(done, part);
        struct stat holder {};
        if (::fstat(folder.get(), &holder) != 0)
            return fail(done, errno), false;
        if (!linkFollowedInFolder(info, holder)) {
            *reason = QStringLiteral("%1 is a link that %3 made in %2, a folder that other users may put files "
                                     "in. Such a link is not followed.")
                          .arg(QDir::toNativeSeparators(shownPath(next)), QDir::toNativeSeparators(shownPath(done)),
                               userNameForMessage(info.st_uid));
            errno = EPERM; // after the look-up of the user, which may set it
            return false;
        }
        if (++links > kMostLinks)
            return fail(next, ELOOP), false;
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t got = ::readlinkat(folder.get(), part.constData(), target.data(), size_t(target.size()));
        if (got < 0)
            return fail(next, errno), false;
        if (got == target.size())
            return fail(next, ENAMETOOLONG), false; // grown since it was looked at
        // The target's bytes as they are: a name that is not UTF-8 is still
        // the name of that one file.
        target.truncate(got);
        if (target.isEmpty())
            return fail(next, ENOENT), false;
        left = partsOf(target) + left;
        if (target.startsWith('/') && !fromRoot())
            return reason->isEmpty() ? (fail("/", errno), false) : false;
        return true;
    }

    // Makes the missing folder `part` in the folder held, for the user
    // alone (0700, whatever the umask), and puts it on the disk there before
    // anything goes into it; the walk then looks at it and goes into it as
    // into any folder on the way (one put in its place meanwhile is looked
    // at as what it is). False, with why in *reason, where it cannot.
    bool makeHere(const QByteArray &part)
    {
        const QByteArray next = joinedPath(done, part);
        if (++looksAgain > kMostLooksAgain)
            return fail(next, ENOENT), false;
        if (!makeFolder(folder.get(), part, 0700)) {
            if (errno != EEXIST)
                return fail(next, errno), false;
        } else if (const FileHandle made = holdFolder(folder.get(), part, Links::NotFollowed); made.isOpen()) {
            // Only the folder this user just made is given its mode: one
            // swapped in meanwhile keeps what it has.
            const std::optional<struct stat> info = infoOf(made.get());
            if (info && info->st_uid == ::geteuid()) {
                if (!giveMadeFolder(made.get(), folder.get(), part))
                    return fail(next, errno), false;
                QString unsynced;
                if (!heldFolderSynced(folder.get(), &unsynced, true))
                    return fail(done, errno), false;
            }
        }
        left.prepend(part);
        return true;
    }

    // Goes into the folder `part`, never through a link: one put in its
    // place since the look is looked at again, as a link, under the rules
    // above. False, with why in *reason, where it cannot.
    bool enter(const QByteArray &part)
    {
        const QByteArray next = joinedPath(done, part);
        FileHandle inner = holdFolder(folder.get(), part, Links::NotFollowed);
        if (inner.isOpen()) {
            folder = std::move(inner);
            done = next;
            return true;
        }
        if ((errno == ENOTDIR || errno == ELOOP || errno == ENOENT) && ++looksAgain <= kMostLooksAgain) {
            left.prepend(part);
            return true;
        }
        return fail(next, errno == ELOOP ? ENOTDIR : errno), false;
    }

    std::optional<WalkedPath> run();
};

std::optional<WalkedPath> Walk::run()
{
    if (!folder.isOpen())
        return fail(done, errno);
    if (left.isEmpty()) // the folder itself
        return endAt(".", done, true);
    while (!left.isEmpty()) {
        const QByteArray part = left.takeFirst();
        const bool last = left.isEmpty();
        if (part == "." || part == "..") {
            if (part == ".." && !up())
                return fail(done, errno);
            if (last)
                return endAt(".", done, true);
            continue;
        }
        const QByteArray next = joinedPath(done, part);
        struct stat info {};
        if (::fstatat(folder.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error == ENOENT && last)
                return endAt(part, next, false);
            if (error == ENOENT && way.make) {
                if (!makeHere(part))
                    return std::nullopt;
                continue;
            }
            if (error == ENOENT && way.watcher) {
                if (const std::optional<struct stat> holder = held())
                    way.watcher->missing(done, folder.get(), *holder);
            }
            return fail(next, error);
        }
        if (WalkLookedAtCall call = testSeams().walkLookedAt)
            call(part);
        if (way.watcher) {
            const std::optional<struct stat> holder = held();
            if (!holder)
                return std::nullopt;
            if (!way.watcher->looked(next, info, folder.get(), *holder))
                return stopped(next);
        }
        if (S_ISLNK(info.st_mode)) {
            if (!follow(part, info))
                return std::nullopt;
            if (left.isEmpty()) // a link to "/"
                return endAt(".", done, true);
            continue;
        }
        if (last)
            return endAt(part, next, true);
        if (!S_ISDIR(info.st_mode))
            return fail(next, ENOTDIR);
        if (!enter(part))
            return std::nullopt;
    }
    // Only a link whose target names no part ("." or "x/..") ends here.
    return endAt(".", done, true);
}

std::optional<WalkedPath> walk(FileHandle folder, QByteArray done, const QByteArray &path, QString *reason,
                               WalkWay way = {})
{
    reason->clear();
    Walk walk{std::move(folder), std::move(done), partsOf(path), way, 0, 0, reason};
    if (path.startsWith('/') && !walk.fromRoot())
        return reason->isEmpty() ? walk.fail("/", errno) : std::nullopt;
    return walk.run();
}

// The folder a walk ended in, held itself: nothing, with why in *reason,
// where it ended at a name that is no folder.
std::optional<WalkedPath> itself(std::optional<WalkedPath> walked, QString *reason)
{
    if (walked && walked->name != ".") {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(walked->path), qt_error_string(ENOTDIR));
        errno = ENOTDIR;
        return std::nullopt;
    }
    return walked;
}

} // namespace

std::optional<WalkedPath> walkPath(const QString &path, QString *reason)
{
    return walkPath(QFile::encodeName(path), reason);
}

std::optional<WalkedPath> walkPath(const QByteArray &path, QString *reason)
{
    if (path.startsWith('/'))
        return walk(FileHandle(), "/", path, reason);
    char *working = ::get_current_dir_name();
    if (!working) {
        *reason = QStringLiteral(".: %1").arg(qt_error_string(errno));
        return std::nullopt;
    }
    const QByteArray workingPath(working);
    std::free(working);
    return walk(holdFolder(AT_FDCWD, ".", Links::Followed), workingPath, path, reason);
}

std::optional<WalkedPath> walkPathFrom(int from, const QByteArray &fromPath, const QByteArray &path, QString *reason)
{
    return walk(holdFolder(from, ".", Links::Followed), fromPath, path, reason);
}

std::optional<WalkedPath> walkFolder(const QByteArray &path, QString *reason)
{
    return itself(walkPath(path.isEmpty() ? QByteArray(".") : path + "/.", reason), reason);
}

std::optional<WalkedPath> walkPathWatched(const QByteArray &path, WalkWatcher &watcher, QString *reason)
{
    if (!path.startsWith('/')) {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(path)), qt_error_string(EINVAL));
        errno = EINVAL;
        return std::nullopt;
    }
    return walk(FileHandle(), "/", path, reason, {false, &watcher});
}

std::optional<WalkedPath> walkFolderMade(const QByteArray &path, QString *reason)
{
    if (!path.startsWith('/')) {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(path)), qt_error_string(EINVAL));
        errno = EINVAL;
        return std::nullopt;
    }
    return itself(walk(FileHandle(), "/", path + "/.", reason, {true, nullptr}), reason);
}

std::optional<WalkedPath> walkFolderMadeFrom(int from, const QByteArray &fromPath, const QByteArray &path,
                                             QString *reason)
{
    return itself(walk(holdFolder(from, ".", Links::Followed), fromPath, path + "/.", reason, {true, nullptr}),
                  reason);
}

QByteArray joinedPath(const QByteArray &folder, const QByteArray &name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

QByteArray parentPath(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace hoardlin
