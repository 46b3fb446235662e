#include "disk/RootsAlone.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "disk/Folder.h"
#include "disk/Handle.h"

namespace hoardlin {
namespace {

// The most links followed on the way to one folder, as the system allows.
constexpr int kMostLinks = 40;

QList<QByteArray> partsOf(const QByteArray &path)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

QByteArray parentOf(const QByteArray &folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

bool keptApart(const struct stat &info)
{
    return (info.st_mode & S_ISVTX) != 0;
}

class Look
{
public:
    QList<NotRootsAlone> found;

    void note(const QByteArray &path, uid_t owner, bool othersMayChange)
    {
        for (const NotRootsAlone &already : std::as_const(found))
            if (already.path == path)
                return;
        found.append({path, owner, othersMayChange});
    }

    // Walks `path` from "/", one part at a time, never through a link that
    // is not root's. Returns the path as followed where all of it stands
    // and is root's alone so far; empty where the look ended.
    QByteArray walk(const QByteArray &path)
    {
        if (!path.startsWith('/'))
            return {};
        QList<QByteArray> left = partsOf(path);
        QByteArray done = "/";
        std::optional<struct stat> looked = infoOfPath("/", Links::NotFollowed);
        if (!looked)
            return {};
        struct stat doneInfo = *looked;
        if (doneInfo.st_uid != 0)
            return note("/", doneInfo.st_uid, false), QByteArray();
        int links = 0;
        while (!left.isEmpty()) {
            const QByteArray part = left.takeFirst();
            if (part == ".")
                continue;
            if (part == "..") {
                done = parentOf(done);
                if (!(looked = infoOfPath(done, Links::NotFollowed)))
                    return {};
                doneInfo = *looked;
                continue;
            }
            const QByteArray next = joined(done, part);
            looked = infoOfPath(next, Links::NotFollowed);
            if (!looked) {
                // Still to be made: where it would be made, no one but
                // root may put anything first.
                if (folderOthersMayChange(doneInfo))
                    note(done, doneInfo.st_uid, true);
                return {};
            }
            const struct stat info = *looked;
            if (info.st_uid != 0)
                return note(next, info.st_uid, false), QByteArray();
            if (folderOthersMayChange(doneInfo) && !keptApart(doneInfo))
                return note(done, doneInfo.st_uid, true), QByteArray();
            if (S_ISLNK(info.st_mode)) {
                const std::optional<QByteArray> target = linkTarget(AT_FDCWD, next);
                if (!target || target->isEmpty() || ++links > kMostLinks)
                    return {};
                left = partsOf(*target) + left;
                if (target->startsWith('/')) {
                    done = "/";
                    if (!(looked = infoOfPath("/", Links::NotFollowed)))
                        return {};
                    doneInfo = *looked;
                }
                continue;
            }
            done = next;
            doneInfo = info;
            if (!S_ISDIR(info.st_mode))
                return left.isEmpty() ? done : QByteArray();
        }
        // The folder itself: what stands in it is used, so no one else may
        // change it, kept apart or not.
        if (folderOthersMayChange(doneInfo))
            return note(done, doneInfo.st_uid, true), QByteArray();
        return done;
    }

    // Every entry of a folder that is root's alone (`folder` as followed).
    void lookInto(const QByteArray &folder, int depth)
    {
        const FileHandle held = holdFolder(AT_FDCWD, folder, Links::NotFollowed);
        if (!held.isOpen())
            return;
        for (const QByteArray &name : namesInFolder(held.get())) {
            if (name == "." || name == "..")
                continue;
            const QByteArray path = joined(folder, name);
            const std::optional<struct stat> info = infoAt(held.get(), name);
            if (!info)
                continue;
            if (info->st_uid != 0) {
                note(path, info->st_uid, false);
            } else if (S_ISLNK(info->st_mode)) {
                walk(path);
            } else if (S_ISDIR(info->st_mode)) {
                if (folderOthersMayChange(*info))
                    note(path, info->st_uid, true);
                else if (depth > 0)
                    lookInto(path, depth - 1);
            }
        }
    }
};

} // namespace

QList<NotRootsAlone> notRootsAlone(const QList<QByteArray> &folders, const QList<QByteArray> &contentsOf)
{
    Look look;
    if (::geteuid() != 0)
        return look.found;
    for (const QByteArray &folder : folders)
        look.walk(folder);
    for (const QByteArray &folder : contentsOf) {
        const QByteArray followed = look.walk(folder);
        if (!followed.isEmpty())
            look.lookInto(followed, 2);
    }
    return look.found;
}

} // namespace hoardlin
