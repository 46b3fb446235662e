#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// What the system's user database tells of a user: every look-up of the
// program goes through these calls.
namespace hoardlin {

// A user as the system's user database gives them.
struct UserEntry {
    uid_t uid = 0;
    gid_t gid = 0; // their own group
    QByteArray name;
};
std::optional<UserEntry> userEntry(uid_t user);

// A user for a message: "the user alice", else "user number 1234".
QString userNameForMessage(uid_t user);

// A group for a message: "the group games", else "group number 1234".
QString groupNameForMessage(gid_t group);

// The names of the users the user database puts in the group: those whose
// own group it is, and those it lists as members. Nothing where it knows no
// such group.
std::optional<QList<QByteArray>> membersOfGroup(gid_t group);

// Whether the user database puts the user in the group, as its own group or
// one more.
bool userInGroup(uid_t user, gid_t group);

// The home folder the user database names for the running user; empty where
// it names none.
QByteArray homeOfRunningUser();

} // namespace hoardlin
