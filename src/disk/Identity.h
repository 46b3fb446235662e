#pragma once

#include <optional>
#include <set>

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

#include "disk/Users.h"

namespace hoardlin {

// The users other than root to whom what stands on the way to a folder (an
// absolute path) belongs: every folder on the way and the folder itself, and
// every link met, looked at without following it: a link counts as its
// owner's, whoever made it decides where it leads (it is then followed, to
// look on). Nothing is made; a part not there yet ends the look, so the
// nearest folder that exists decides for those still to be made. A folder
// where every user may put files and that keeps them apart (the sticky bit,
// as /tmp) is no one's in particular and is not counted.
std::set<uid_t> ownersOnTheWay(const QByteArray &folder);

// What actAsTheFoldersOwner did.
struct IdentitySwitch {
    enum Outcome {
        Unchanged,    // not root, or the folders are root's alone
        Became,       // now runs as `user`, for good
        SeveralUsers, // the folders belong to more than one user: nothing done
        UnknownUser,  // `user`, to whom they belong, is not in the user database
        Failed,       // becoming `user` failed at `failedStep`, with `error`
    };
    Outcome outcome = Unchanged;
    uid_t user = 0;
    QString failedStep;
    int error = 0;
    bool mayGoOn() const { return outcome == Unchanged || outcome == Became; }
};

// For a program started by root: where the folders it keeps its files in
// (absolute paths, as the system names them) belong to one user other than
// root (see ownersOnTheWay), the process becomes that user for good (their
// own group, the groups the user database gives them, and every user and
// group id, checked, and root checked not to be had back), so that it
// follows no link there that the user could not, makes nothing the user
// could not, and hands nothing over. Where they are root's alone it stays
// root; where they are several users', or the switch fails, the program is
// not to go on. A program not started by root stays as it is.
IdentitySwitch actAsTheFoldersOwner(const QList<QByteArray> &folders);

} // namespace hoardlin
