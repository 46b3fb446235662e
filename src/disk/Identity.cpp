#include "disk/Identity.h"

#include <cerrno>
#include <climits>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

// The user's owner where it counts: not root, and not a folder that every
// user shares and that keeps their files apart.
void countOwner(const struct stat &info, std::set<uid_t> &owners)
{
    const bool everyonesSticky =
        S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
    if (!everyonesSticky && info.st_uid != 0)
        owners.insert(info.st_uid);
}

bool fails(IdentitySwitch &done, const char *step)
{
    done.outcome = IdentitySwitch::Failed;
    done.failedStep = QString::fromLatin1(step);
    done.error = errno;
    return false;
}

// Becomes the user for good: every id theirs, and no way back to root.
bool become(const UserEntry &user, IdentitySwitch &done)
{
    if (::initgroups(user.name.constData(), user.gid) != 0)
        return fails(done, "initgroups");
    if (::setresgid(user.gid, user.gid, user.gid) != 0)
        return fails(done, "setresgid");
    if (::setresuid(user.uid, user.uid, user.uid) != 0)
        return fails(done, "setresuid");
    uid_t real = 0, effective = 0, saved = 0;
    gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
    if (::getresuid(&real, &effective, &saved) != 0)
        return fails(done, "getresuid");
    if (::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0)
        return fails(done, "getresgid");
    errno = EPERM;
    if (real != user.uid || effective != user.uid || saved != user.uid || realGroup != user.gid ||
        effectiveGroup != user.gid || savedGroup != user.gid)
        return fails(done, "getresuid");
    // Root must be out of reach now: a call that gives it back is a switch
    // that did not hold.
    if (::setuid(0) == 0 || ::seteuid(0) == 0) {
        errno = EPERM;
        return fails(done, "setuid(0) after the switch");
    }
    if (user.gid != 0 && (::setgid(0) == 0 || ::setegid(0) == 0)) {
        errno = EPERM;
        return fails(done, "setgid(0) after the switch");
    }
    return true;
}

} // namespace

std::set<uid_t> ownersOnTheWay(const QByteArray &folder)
{
    std::set<uid_t> owners;
    if (!folder.startsWith('/'))
        return owners;
    QList<QByteArray> left = partsOf(folder);
    QByteArray done = "/"; // as followed so far: no link in it
    int links = 0;
    while (!left.isEmpty()) {
        const QByteArray part = left.takeFirst();
        if (part == ".")
            continue;
        if (part == "..") {
            done = parentOf(done);
            continue;
        }
        const QByteArray next = (done == "/" ? QByteArray() : done) + '/' + part;
        struct stat info {};
        if (::lstat(next.constData(), &info) != 0)
            break; // not there yet (or not to be looked at): nothing further
        countOwner(info, owners);
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t got = ::readlink(next.constData(), target.data(), size_t(target.size()));
            if (got <= 0 || got >= target.size() || ++links > kMostLinks)
                break;
            target.truncate(got);
            left = partsOf(target) + left;
            if (target.startsWith('/'))
                done = "/";
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            break;
        done = next;
    }
    return owners;
}

IdentitySwitch actAsTheFoldersOwner(const QList<QByteArray> &folders)
{
    IdentitySwitch done;
    if (::geteuid() != 0)
        return done;
    std::set<uid_t> owners;
    for (const QByteArray &folder : folders)
        owners.merge(ownersOnTheWay(folder));
    if (owners.empty())
        return done;
    if (owners.size() > 1) {
        done.outcome = IdentitySwitch::SeveralUsers;
        return done;
    }
    done.user = *owners.begin();
    const std::optional<UserEntry> user = userEntry(done.user);
    if (!user) {
        done.outcome = IdentitySwitch::UnknownUser;
        return done;
    }
    if (become(*user, done))
        done.outcome = IdentitySwitch::Became;
    return done;
}

} // namespace hoardlin
