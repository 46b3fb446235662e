#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace hoardlin {

// A place that keeps a folder from being root's alone, and why.
struct NotRootsAlone {
    enum class Why {
        AnotherUsers,      // it belongs to `owner`
        GroupMayChange,    // root's, but `group`, which has members besides root, may change it
        EveryUserMayChange,
        AccessList,        // root's, but its access list lets `users` and `groups` change it
        DefaultAccessList, // root's, but its default access list lets `users`, `groups` (or every user,
                           // `everyUser`) change what is made in it
        AccessListNotRead, // root's, but its access list could not be read (`error`)
        DefaultAccessListNotRead,
    };
    QByteArray path; // as met, absolute, in the file system's bytes
    Why why = Why::AnotherUsers;
    uid_t owner = 0;
    gid_t group = 0;
    QList<uid_t> users;  // named by an access list
    QList<gid_t> groups; // named by an access list (the folder's own group among them where its entry lets)
    bool everyUser = false;
    int error = 0;
};

// A place that is not root's alone, and why.
NotRootsAlone notRootsAloneAt(const QByteArray &path, NotRootsAlone::Why why, uid_t owner = 0, gid_t group = 0);

// Whether anyone but root may be in the group: a group whose only member is
// root is root's; one the user database does not know may hold anyone.
bool othersInGroup(gid_t group);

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
// down, and a link among them is walked to as a path. Every place at fault
// is found, not only the first: the look goes on past a folder of root's
// that others may change (it makes nothing, and opens nothing but
// folders), and stops only at a part of another user's. Where an access
// list cannot be read, that is the place's fault, and told as such. Empty
// where all is root's alone, and for a program not run by root.
QList<NotRootsAlone> notRootsAlone(const QList<QByteArray> &folders, const QList<QByteArray> &contentsOf);

// For a program run by root, of a file it reads (an authority file, a
// socket) named by an absolute path: what keeps it from being root's alone.
// The folder that holds it, and the way to it, as notRootsAlone() looks at
// them; the file itself, looked at as itself, must be root's and
// changeable by no one else (where it is root's link, what the link leads
// to is looked at the same way, as far as the system follows links).
// Nothing where it is root's alone or not there at all (in a folder root's
// alone); for a program not run by root, nothing.
std::optional<NotRootsAlone> fileNotRootsAlone(const QByteArray &path, int depth = 0);


// What the folders root's look looked at are to root, for the advice of
// its refusal: each absolute, as the environment names it.
struct RootsFolders {
    QByteArray home;              // HOME
    QList<QByteArray> collection; // the data and state homes and the program's folders in them
    QByteArray rootsOwnHome;      // root's home as the system's user database names it
};

// What a start by root tells in the terminal before it ends where its
// folders are not root's alone: every place and whose it is (whom an access
// list lets change it, or that it could not be read), that nothing was
// made, and how to start instead, as fits each place: as each user whose
// folders they are; as root with folders of root's own, never where that
// leads back to a place at fault (root's own home, or a folder on the way
// to it, is then to be made root's alone); a collection a group shares, as
// one of its members. Never a change to a folder others share.
QString rootsRefusal(const QList<NotRootsAlone> &found, const RootsFolders &folders);

} // namespace hoardlin
