#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What the system's user database tells of a user: every look-up of the
// program goes through these calls.
namespace hoardlin {

// A user as messages name them: "the user alice", else "user number 1001".
QString userCalled(uid_t user);

// The user's own group.
std::optional<gid_t> groupOfUser(uid_t user);

// Whether the user database puts the user in the group, as its own group or
// one more.
bool userInGroup(uid_t user, gid_t group);

// The home folder the user database names for the running user; empty where
// it names none.
QByteArray homeOfRunningUser();

} // namespace hoardlin
