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

#include "disk/Folder.h"

namespace hoardlin {
namespace {

// The most links followed on the way to one file, as the system allows.
constexpr int kMostLinks = 40;
// The most times a part is looked at again because what stood there changed
// between the look and the open.
constexpr int kMostLooksAgain = 40;

WalkLookedAtCall &lookedAtCall()
{
    static WalkLookedAtCall call = nullptr;
    return call;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

QByteArray parentOf(const QByteArray &folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

QList<QByteArray> partsOf(const QByteArray &path)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

// A walk under way: the folder held, its path as followed, the parts left.
struct Walk {
    FileHandle folder;
    QByteArray done;
    QList<QByteArray> left;
    int links = 0;
    int looksAgain = 0;
    QString *reason = nullptr;

    std::nullopt_t fail(const QByteArray &at, int error)
    {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(at)), qt_error_string(error));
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
        return folder.isOpen();
    }

    // The folder's own parent, as the system goes up: from the folder held,
    // whatever its path has grown to.
    bool up()
    {
        FileHandle parent = holdFolder(folder.get(), "..", Links::Followed);
        if (!parent.isOpen())
            return false;
        folder = std::move(parent);
        done = parentOf(done);
        return true;
    }

    // Follows the link `part` (looked at as `info`): its target's parts go
    // before the parts left. False, with why in *reason, where it may not be
    // followed.
    bool follow(const QByteArray &part, const struct stat &info)
    {
        const QByteArray next = joined(done, part);
        struct stat holder {};
        if (::fstat(folder.get(), &holder) != 0)
            return fail(done, errno), false;
        if (!linkFollowedInFolder(info, holder)) {
            *reason = QStringLiteral("%1 is a link that %3 made in %2, a folder that other users may put files "
                                     "in. Such a link is not followed.")
                          .arg(QDir::toNativeSeparators(shownPath(next)), QDir::toNativeSeparators(shownPath(done)),
                               userNameForMessage(info.st_uid));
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
            return fail("/", errno), false;
        return true;
    }

    // Goes into the folder `part`, never through a link: one put in its
    // place since the look is looked at again, as a link, under the rules
    // above. False, with why in *reason, where it cannot.
    bool enter(const QByteArray &part)
    {
        const QByteArray next = joined(done, part);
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
        const QByteArray next = joined(done, part);
        struct stat info {};
        if (::fstatat(folder.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return endAt(part, next, false);
            return fail(next, errno);
        }
        if (WalkLookedAtCall call = lookedAtCall())
            call(part);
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

std::optional<WalkedPath> walk(FileHandle folder, QByteArray done, const QByteArray &path, QString *reason)
{
    Walk walk{std::move(folder), std::move(done), partsOf(path), 0, 0, reason};
    if (path.startsWith('/'))
        walk.fromRoot();
    return walk.run();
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
    std::optional<WalkedPath> walked = walkPath(path.isEmpty() ? QByteArray(".") : path + "/.", reason);
    if (walked && walked->name != ".") {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(walked->path), qt_error_string(ENOTDIR));
        return std::nullopt;
    }
    return walked;
}

void SetWalkLookedAtCallForTesting(WalkLookedAtCall call)
{
    lookedAtCall() = call;
}

} // namespace hoardlin
