/*
 * Looks users and groups up in the system databases with the reentrant calls, doubling each call's
 * buffer while it answers ERANGE. lookUp serves every user-side call, and userInGroup counts both
 * a user's own group and the groups getgrouplist reports. The message calls fall back to the bare
 * number where no name is found.
 */
#include "disk/Users.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace hoardlin {
namespace {

// The user's entry in the user database, with the room its strings take.
struct DatabaseEntry {
    struct passwd entry {};
    // Doubled by lookUp up to 1 MiB.
    std::vector<char> buffer = std::vector<char>(16384);
};

std::optional<DatabaseEntry> lookUp(uid_t user)
{
    DatabaseEntry found;
    struct passwd *result = nullptr;
    // 16384, 32768 and so on up to 1048576, where the doubling stops; any answer other than ERANGE
    // ends the loop.
    while (::getpwuid_r(user, &found.entry, found.buffer.data(), found.buffer.size(), &result) == ERANGE &&
           found.buffer.size() < (1 << 20))
        found.buffer.resize(found.buffer.size() * 2);
    // Null both where no such user exists and where the call failed or the buffer never sufficed.
    if (!result)
        return std::nullopt;
    return found;
}

} // namespace

std::optional<UserEntry> userEntry(uid_t user)
{
    const std::optional<DatabaseEntry> found = lookUp(user);
    if (!found || !found->entry.pw_name)
        return std::nullopt;
    return UserEntry{found->entry.pw_uid, found->entry.pw_gid, QByteArray(found->entry.pw_name)};
}

QString userNameForMessage(uid_t user)
{
    if (const std::optional<UserEntry> entry = userEntry(user))
        return QStringLiteral("the user %1").arg(QString::fromLocal8Bit(entry->name));
    return QStringLiteral("user number %1").arg(user);
}

QString groupNameForMessage(gid_t group)
{
    struct group entry {};
    struct group *result = nullptr;
    std::vector<char> buffer(16384);
    // Groups get up to 16 MiB (1 << 24).
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1 << 24))
        buffer.resize(buffer.size() * 2);
    if (result && result->gr_name)
        return QStringLiteral("the group %1").arg(QString::fromLocal8Bit(result->gr_name));
    return QStringLiteral("group number %1").arg(group);
}

std::optional<QList<QByteArray>> membersOfGroup(gid_t group)
{
    QList<QByteArray> members;
    const auto add = [&members](const char *name) {
        if (name && !members.contains(QByteArray(name)))
            members.append(QByteArray(name));
    };
    struct group entry {};
    struct group *result = nullptr;
    std::vector<char> buffer(16384);
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &result) == ERANGE && buffer.size() < (1 << 24))
        buffer.resize(buffer.size() * 2);
    if (!result)
        return std::nullopt;
    // gr_mem ends with a null pointer.
    for (char **name = result->gr_mem; name && *name; ++name)
        add(*name);
    // Those whose own group it is: the group database need not list them.
    ::setpwent();
    while (const struct passwd *user = ::getpwent()) {
        if (user->pw_gid == group)
            add(user->pw_name);
    }
    ::endpwent();
    return members;
}

bool userInGroup(uid_t user, gid_t group)
{
    const std::optional<DatabaseEntry> found = lookUp(user);
    if (!found)
        return false;
    if (found->entry.pw_gid == group)
        return true;
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int count = int(groups.size());
        // When count is too small, getgrouplist returns -1 and puts the number it needs in count.
        // The list grows to the larger of that and double its size, and after eight tries the
        // answer is false.
        if (::getgrouplist(found->entry.pw_name, found->entry.pw_gid, groups.data(), &count) >= 0)
            return std::find(groups.cbegin(), groups.cbegin() + count, group) != groups.cbegin() + count;
        groups.resize(std::max(size_t(count), groups.size() * 2));
    }
    return false;
}

QByteArray homeOfRunningUser()
{
    // The effective user's entry; an empty result where there is no entry or no home in it.
    const std::optional<DatabaseEntry> found = lookUp(::geteuid());
    if (found && found->entry.pw_dir)
        return QByteArray(found->entry.pw_dir);
    return {};
}

} // namespace hoardlin
