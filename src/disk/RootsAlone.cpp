#include "disk/RootsAlone.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Folder.h"
#include "disk/PathWalk.h"
#include "disk/Users.h"

namespace hoardlin {
namespace {

// As many links as the system follows in one path; past them no one
// opens the file.
constexpr int kLinksFollowed = 40;
// The user a share maps root to, where it does not let root act as root.
constexpr uid_t kNobody = 65534;
// How deep the look goes into a folder whose contents root uses.
constexpr int kLookedIntoDepth = 2;

using Why = NotRootsAlone::Why;

bool keptApart(const struct stat &info)
{
    return (info.st_mode & S_ISVTX) != 0;
}

// The members of a group but root, as the user database names them.
QStringList othersIn(const QList<QByteArray> &members)
{
    const std::optional<UserEntry> root = userEntry(0);
    QStringList others;
    for (const QByteArray &name : members)
        if (!root || name != root->name)
            others << QString::fromLocal8Bit(name);
    return others;
}

} // namespace

bool othersInGroup(gid_t group)
{
    const std::optional<QList<QByteArray>> members = membersOfGroup(group);
    return !members || !othersIn(*members).isEmpty();
}

NotRootsAlone notRootsAloneAt(const QByteArray &path, NotRootsAlone::Why why, uid_t owner, gid_t group)
{
    NotRootsAlone place;
    place.path = path;
    place.why = why;
    place.owner = owner;
    place.group = group;
    return place;
}

namespace {

// Whom besides root the entries of an access list let write, for a file of
// the group `fileGroup`: every one of them named, the file's own group too
// where its entry lets; nothing where no one.
std::optional<NotRootsAlone> writersBesidesRoot(const QList<AccessEntry> &entries, gid_t fileGroup,
                                                const QByteArray &path, Why named)
{
    quint16 mask = accesslist::kRead | accesslist::kWrite | 1;
    for (const AccessEntry &entry : entries) {
        if (entry.tag == accesslist::kMask)
            mask = entry.rights;
    }
    const bool masked = (mask & accesslist::kWrite) == 0;
    NotRootsAlone place = notRootsAloneAt(path, named);
    bool fileGroupWrites = false;
    for (const AccessEntry &entry : entries) {
        if ((entry.rights & accesslist::kWrite) == 0)
            continue;
        if (entry.tag == accesslist::kOthers)
            place.everyUser = true;
        if (masked)
            continue;
        if (entry.tag == accesslist::kUser && entry.id != 0 && !place.users.contains(uid_t(entry.id)))
            place.users << uid_t(entry.id);
        if (entry.tag == accesslist::kNamedGroup && othersInGroup(gid_t(entry.id)) &&
            !place.groups.contains(gid_t(entry.id)))
            place.groups << gid_t(entry.id);
        if (entry.tag == accesslist::kGroup && othersInGroup(fileGroup))
            fileGroupWrites = true;
    }
    if (named == Why::AccessList && place.everyUser)
        return notRootsAloneAt(path, Why::EveryUserMayChange);
    // The folder's own group alone: as its mode would say it.
    if (named == Why::AccessList && fileGroupWrites && place.users.isEmpty() && place.groups.isEmpty())
        return notRootsAloneAt(path, Why::GroupMayChange, 0, fileGroup);
    if (fileGroupWrites && !place.groups.contains(fileGroup))
        place.groups.prepend(fileGroup);
    if (!place.everyUser && place.users.isEmpty() && place.groups.isEmpty())
        return std::nullopt;
    return place;
}

NotRootsAlone notRead(const QByteArray &path, Why why)
{
    NotRootsAlone place = notRootsAloneAt(path, why);
    place.error = errno;
    return place;
}

// Whether users other than root may put, rename or remove names in the
// folder (held as `folder`, standing as `info`): every user, a group with
// anyone but root in it, or whomever its access list lets. Where the access
// list cannot be read, that is what is told.
std::optional<NotRootsAlone> changedByOthers(int folder, const struct stat &info, const QByteArray &path)
{
    if ((info.st_mode & S_IWOTH) != 0)
        return notRootsAloneAt(path, Why::EveryUserMayChange);
    const std::optional<QList<AccessEntry>> list = accessListOf(folder, kAccessListAttribute);
    if (!list)
        return notRead(path, Why::AccessListNotRead);
    if (!list->isEmpty())
        return writersBesidesRoot(*list, info.st_gid, path, Why::AccessList);
    if ((info.st_mode & S_IWGRP) != 0 && othersInGroup(info.st_gid))
        return notRootsAloneAt(path, Why::GroupMayChange, 0, info.st_gid);
    return std::nullopt;
}

// Whether the folder's default access list lets users other than root
// change what root makes in it (which takes root's group, or the folder's
// where the folder hands its own on).
std::optional<NotRootsAlone> madeChangeableByOthers(int folder, const struct stat &info, const QByteArray &path)
{
    const std::optional<QList<AccessEntry>> list = accessListOf(folder, kDefaultAccessListAttribute);
    if (!list)
        return notRead(path, Why::DefaultAccessListNotRead);
    const gid_t group = (info.st_mode & S_ISGID) != 0 ? info.st_gid : ::getegid();
    return writersBesidesRoot(*list, group, path, Why::DefaultAccessList);
}

// Root's look: the walk told each step, judging each as it comes.
class Look : public WalkWatcher {
public:
    QList<NotRootsAlone> found;

    void note(const NotRootsAlone &place)
    {
        for (const NotRootsAlone &already : std::as_const(found))
            if (already.path == place.path)
                return;
        found.append(place);
    }

    bool reached(const QByteArray &path, int, const struct stat &info) override
    {
        if (info.st_uid == 0)
            return true;
        note(notRootsAloneAt(path, Why::AnotherUsers, info.st_uid));
        return false;
    }

    bool looked(const QByteArray &path, const struct stat &part, int folder, const struct stat &holder) override
    {
        if (part.st_uid != 0) {
            note(notRootsAloneAt(path, Why::AnotherUsers, part.st_uid));
            return false;
        }
        // Passed through where no one else may move or replace what root
        // has in it: a folder others may change only where it keeps their
        // names apart.
        if (keptApart(holder))
            return true;
        // At fault, and told; the look goes on to tell what else is.
        if (const std::optional<NotRootsAlone> changed = changedByOthers(folder, holder, parentPath(path)))
            note(*changed);
        return true;
    }

    void missing(const QByteArray &path, int folder, const struct stat &holder) override
    {
        // Still to be made: where it would be made, no one but root may put
        // anything first, nor change what root makes there.
        if (std::optional<NotRootsAlone> changed = changedByOthers(folder, holder, path))
            note(*changed);
        else if ((changed = madeChangeableByOthers(folder, holder, path)))
            note(*changed);
    }

    // A folder whose entries are used: no one else may change it, kept
    // apart or not, nor what root makes in it.
    bool usedAlone(int folder, const QByteArray &path)
    {
        const std::optional<struct stat> info = infoOf(folder);
        if (!info)
            return false;
        std::optional<NotRootsAlone> changed = changedByOthers(folder, *info, path);
        if (!changed)
            changed = madeChangeableByOthers(folder, *info, path);
        if (changed)
            note(*changed);
        return !changed;
    }

    // The folder a path names, walked to and held (and judged); nothing
    // where the look ended on the way.
    std::optional<WalkedPath> folder(const QByteArray &path)
    {
        QString ignored;
        std::optional<WalkedPath> walked = walkPathWatched(path + "/.", *this, &ignored);
        if (!walked || walked->name != ".")
            return std::nullopt;
        usedAlone(walked->folder.get(), walked->followed);
        return walked;
    }

    // A link among the entries is walked to as a path: a folder it leads
    // to must be root's alone too.
    void linkedTo(const QByteArray &path)
    {
        QString ignored;
        const std::optional<WalkedPath> walked = walkPathWatched(path, *this, &ignored);
        if (!walked || !walked->exists)
            return;
        if (walked->name == ".") {
            usedAlone(walked->folder.get(), walked->followed);
            return;
        }
        const std::optional<struct stat> info = infoAt(walked->folder.get(), walked->name);
        if (!info || !S_ISDIR(info->st_mode))
            return;
        const FileHandle held = holdFolder(walked->folder.get(), walked->name, Links::NotFollowed);
        if (held.isOpen())
            usedAlone(held.get(), walked->followed);
    }

    // Every entry of a folder that is root's alone (held as `folder`,
    // `path` as followed).
    void lookInto(int folder, const QByteArray &path, int depth)
    {
        for (const QByteArray &name : namesInFolder(folder)) {
            if (name == "." || name == "..")
                continue;
            const QByteArray inner = joinedPath(path, name);
            const std::optional<struct stat> info = infoAt(folder, name);
            if (!info)
                continue;
            if (info->st_uid != 0) {
                note(notRootsAloneAt(inner, Why::AnotherUsers, info->st_uid));
            } else if (S_ISLNK(info->st_mode)) {
                linkedTo(inner);
            } else if (S_ISDIR(info->st_mode)) {
                const FileHandle held = holdFolder(folder, name, Links::NotFollowed);
                if (!held.isOpen())
                    continue;
                usedAlone(held.get(), inner);
                if (depth > 0)
                    lookInto(held.get(), inner, depth - 1);
            }
        }
    }
};

QString shown(const QByteArray &path)
{
    return QDir::toNativeSeparators(shownPath(path));
}

bool isNobody(uid_t user)
{
    const std::optional<UserEntry> entry = userEntry(user);
    return user == kNobody || (entry && entry->name == "nobody");
}

// "alice", "alice and bob", "alice, bob and carol".
QString listed(const QStringList &names)
{
    if (names.size() <= 1)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// A group and who is in it besides root, as a line names them: "the group
// staff (its members are alice and bob)".
QString groupNamed(gid_t group)
{
    const std::optional<QList<QByteArray>> members = membersOfGroup(group);
    if (!members)
        return QStringLiteral("%1, which the system's user database does not know").arg(groupNameForMessage(group));
    const QStringList others = othersIn(*members);
    return QStringLiteral("%1 (%2%3)")
        .arg(groupNameForMessage(group),
             others.size() == 1 ? QStringLiteral("its member is ") : QStringLiteral("its members are "),
             listed(others));
}

// Whom an access list lets: "the user bob, the group staff (its members
// are alice and bob) and every user".
QString entriesNamed(const NotRootsAlone &place)
{
    QStringList named;
    for (const uid_t user : place.users)
        named << userNameForMessage(user);
    for (const gid_t group : place.groups)
        named << groupNamed(group);
    if (place.everyUser)
        named << QStringLiteral("every user");
    return listed(named);
}

// Whose a place is, as its line says.
QString whose(const NotRootsAlone &place)
{
    switch (place.why) {
    case Why::AnotherUsers:
        if (isNobody(place.owner))
            return QStringLiteral("%1's: this looks like a network share that maps root to nobody")
                .arg(userNameForMessage(place.owner));
        return userNameForMessage(place.owner) + QStringLiteral("'s");
    case Why::GroupMayChange: {
        const std::optional<QList<QByteArray>> members = membersOfGroup(place.group);
        if (!members)
            return QStringLiteral("root's, but %1, which the system's user database does not know, may change it")
                .arg(groupNameForMessage(place.group));
        const QStringList others = othersIn(*members);
        return QStringLiteral("root's, but %1 may change it: %2")
            .arg(groupNameForMessage(place.group),
                 (others.size() == 1 ? QStringLiteral("its member is ") : QStringLiteral("its members are ")) +
                     listed(others));
    }
    case Why::EveryUserMayChange:
        return QStringLiteral("root's, but every user may put files in it");
    case Why::AccessList:
        return QStringLiteral("root's, but its access list lets other users change it: ") + entriesNamed(place);
    case Why::DefaultAccessList:
        return QStringLiteral("root's, but its default access list lets other users change what is made in it: ") +
            entriesNamed(place);
    case Why::AccessListNotRead:
    case Why::DefaultAccessListNotRead:
        return QStringLiteral("root's, but its %1 could not be read (%2), so who else may change %3 is not known")
            .arg(place.why == Why::AccessListNotRead ? QStringLiteral("access list")
                                                     : QStringLiteral("default access list"),
                 place.error == EBADMSG ? QStringLiteral("it is of a shape this program does not know")
                                        : qt_error_string(place.error),
                 place.why == Why::AccessListNotRead ? QStringLiteral("it") : QStringLiteral("what is made in it"));
    }
    return {};
}

// A path as the system resolves it where it can (links followed), else as
// it is: what a place, met as followed, is compared with.
QByteArray resolved(const QByteArray &path)
{
    if (path.isEmpty())
        return path;
    char *real = ::realpath(path.constData(), nullptr);
    if (!real)
        return path;
    QByteArray result(real);
    std::free(real);
    return result;
}

// Whether `place` is `folder` or a folder on the way to it.
bool onTheWayTo(const QByteArray &place, const QByteArray &folder)
{
    if (folder.isEmpty())
        return false;
    return place == folder || place == "/" || folder.startsWith(place + '/');
}

// Whether `place` is `folder` or stands in it.
bool within(const QByteArray &place, const QByteArray &folder)
{
    return !folder.isEmpty() && (place == folder || place.startsWith(folder + '/'));
}

} // namespace

QList<NotRootsAlone> notRootsAlone(const QList<QByteArray> &folders, const QList<QByteArray> &contentsOf)
{
    Look look;
    if (::geteuid() != 0)
        return look.found;
    for (const QByteArray &folder : folders)
        look.folder(folder);
    for (const QByteArray &folder : contentsOf) {
        if (const std::optional<WalkedPath> walked = look.folder(folder))
            look.lookInto(walked->folder.get(), walked->followed, kLookedIntoDepth);
    }
    return look.found;
}

std::optional<NotRootsAlone> fileNotRootsAlone(const QByteArray &path, int depth)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const QList<NotRootsAlone> way = notRootsAlone({parentPath(path)}, {});
    if (!way.isEmpty())
        return way.constFirst();
    const std::optional<struct stat> info = infoOfPath(path, Links::NotFollowed);
    if (!info)
        return std::nullopt;
    if (info->st_uid != 0)
        return notRootsAloneAt(path, NotRootsAlone::Why::AnotherUsers, info->st_uid, 0);
    if (S_ISLNK(info->st_mode)) {
        // Root's link, in a folder of root's alone: what it leads to counts.
        const std::optional<QByteArray> to = linkTarget(AT_FDCWD, path);
        if (!to || to->isEmpty() || depth >= kLinksFollowed)
            return std::nullopt;
        return fileNotRootsAlone(to->startsWith('/') ? *to : joinedPath(parentPath(path), *to), depth + 1);
    }
    // Anyone may be let write to a socket: that is to connect, and changes
    // nothing of it.
    if (S_ISSOCK(info->st_mode))
        return std::nullopt;
    if ((info->st_mode & S_IWOTH) != 0)
        return notRootsAloneAt(path, NotRootsAlone::Why::EveryUserMayChange, 0, 0);
    if ((info->st_mode & S_IWGRP) != 0 && othersInGroup(info->st_gid))
        return notRootsAloneAt(path, NotRootsAlone::Why::GroupMayChange, 0, info->st_gid);
    return std::nullopt;
}

QString rootsRefusal(const QList<NotRootsAlone> &found, const RootsFolders &folders)
{
    const QByteArray home = resolved(folders.home);
    const QByteArray rootsOwnHome = resolved(folders.rootsOwnHome);
    QList<QByteArray> collection;
    for (const QByteArray &folder : folders.collection)
        collection << resolved(folder);
    QString named;
    QStringList users;
    QStringList leadingBack; // places on the way to root's own home
    bool shared = false;
    for (const NotRootsAlone &place : found) {
        named += QStringLiteral("\n%1 (%2)").arg(shown(place.path), whose(place));
        const QString user = userNameForMessage(place.owner);
        if (place.why == Why::AnotherUsers && !isNobody(place.owner) && !users.contains(user))
            users << user;
        if (place.why != Why::AnotherUsers && onTheWayTo(place.path, rootsOwnHome))
            leadingBack << shown(place.path);
        // A group's folder where the program keeps its lists, and not on
        // the way to the home: a collection the group shares.
        if ((place.why == Why::GroupMayChange || (place.why == Why::AccessList && !place.groups.isEmpty())) &&
            !onTheWayTo(place.path, home) &&
            std::any_of(collection.cbegin(), collection.cend(), [&](const QByteArray &folder) {
                return onTheWayTo(place.path, folder) || within(place.path, folder);
            }))
            shared = true;
    }
    // Root's own home is no way out where it is at fault itself, or a folder
    // on the way to it is.
    const bool ownHomeHelps = leadingBack.isEmpty();
    // Never a change to a folder others use: /tmp, a group's collection,
    // a share are as they are meant to be.
    QString instead;
    const QString ownFolders = ownHomeHelps ? QStringLiteral(", or as root with root's own folders (sudo -H, "
                                                             "without -E, and no XDG_ folder of another user's)")
                                            : QString();
    if (users.size() == 1)
        instead = QStringLiteral("Start it as %1, without sudo%2.").arg(users.constFirst(), ownFolders);
    else if (users.size() > 1)
        instead = QStringLiteral("These belong to %1. Start it as the user whose folders it is to use, without "
                                 "sudo%2.")
                      .arg(listed(users), ownFolders);
    else
        instead = QStringLiteral("Start it as root with folders of root's own that no one else may change: HOME, "
                                 "and the XDG_ folder that names one of these where one does, pointed at such a "
                                 "folder%1.")
                      .arg(ownHomeHelps ? QStringLiteral(" (sudo -H, without -E, starts it with root's own home)")
                                        : QString());
    if (!ownHomeHelps)
        instead += QStringLiteral(" Root's own home, %1, as the system's user database names it, is to be root's "
                                  "alone, and so is every folder on the way to it; %2 %3 not: make %4 so (chmod "
                                  "go-w takes away the write of its group and of every user, setfacl -b an access "
                                  "list, setfacl -k a default one).")
                       .arg(shown(folders.rootsOwnHome), listed(leadingBack),
                            leadingBack.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                            leadingBack.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    if (shared)
        instead += QStringLiteral(" A collection a group shares is for its members: start it as one of them, "
                                  "without sudo.");
    return QStringLiteral("Dediredo Hoardlin was started by root, but not every folder it would use is root's "
                          "alone:%1\n\nAs root the program uses only folders that are root's and that no one else "
                          "may change, so that nothing another user put there can lead it to a file of root's. %2"
                          "\n\nThe program ends without making anything.")
        .arg(named, instead);
}

} // namespace hoardlin
