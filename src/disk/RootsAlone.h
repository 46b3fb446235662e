#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace hoardlin {

// A place that keeps a folder from being root's alone, and why.
struct NotRootsAlone {
    enum class Why {
        AnotherUsers,      // it belongs to `owner`
        GroupMayChange,    // root's, but `group`, which has members besides root, may change it
        EveryUserMayChange,
        AccessList,        // root's, but its access list lets other users change it
        DefaultAccessList, // root's, but its default access list lets other users change what is made in it
    };
    QByteArray path; // as met, absolute, in the file system's bytes
    Why why = Why::AnotherUsers;
    uid_t owner = 0;
    gid_t group = 0;
};

// For a program run by root: what keeps these folders (absolute paths) from
// being root's alone, looked at as they stand by the path walk (see
// walkPathWatched), every link on the way looked at as itself before it is
// followed, nothing made. Every folder and link on the way to each, and
// each folder itself, must be root's; a folder others may change (its
// group, where anyone but root is in it; every user; anyone its access list
// lets) is allowed on the way only where it is kept apart (the sticky bit,
// as /tmp) and the next part already stands in it, root's (no one else may
// then move or replace it). The nearest folder that exists where a part is
// still to be made, and each folder itself, must be one no one else may
// change, whose default access list lets no one else change what root makes
// in it. In each of `contentsOf` (folders as above) every entry must be
// root's too, a folder among them changeable by no one else, two levels
// down, and a link among them is walked to as a path. Empty where all is
// root's alone, and for a program not run by root.
QList<NotRootsAlone> notRootsAlone(const QList<QByteArray> &folders, const QList<QByteArray> &contentsOf);

// What a start by root tells in the terminal before it ends where its
// folders are not root's alone: each place and whose it is, that nothing
// was made, and how to start instead (as each user, or as root with folders
// of root's own; never a change to a folder others share).
QString rootsRefusal(const QList<NotRootsAlone> &found);

} // namespace hoardlin
