#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QString>

#include "disk/Handle.h"

struct stat;

namespace hoardlin {

// Where a path leads: the folder that holds its last part, held open, and
// that part's name in it. Every link on the way, the last part's too, has
// been followed (see walkPath), so the name is no link at the moment of the
// walk; whoever opens it opens it in `folder` without following a link
// (O_NOFOLLOW), so that a link swapped in since is refused, not followed.
struct WalkedPath {
    FileHandle folder;   // an O_PATH handle: for the *at calls; opened again to read or sync
    QByteArray name;     // the last part, as the file system names it; "." for a folder itself
    QByteArray followed; // the path as followed (absolute, without links), in the file system's bytes
    QString path;        // the same, to name it to the user (see shownPath)
    bool exists = false; // whether something stood under the name at the walk
};

// Walks an absolute or relative path (relative to the working folder) one
// part at a time, each opened relative to the folder before it, so that
// nothing on the way can be swapped between a check and the open: a link is
// followed to what it names, as long as linkFollowedInFolder allows it in the
// folder that holds it, and no more than the system's 40 links in all; ".."
// goes up from the folder held, as the system goes up. Nothing, with why in
// *reason, where a link may not be followed ("<link> is a link that the
// user bob made in <folder>, a folder that other users may put files in.
// Such a link is not followed."), links lead round in circles, or a part before the
// last is missing or no folder. A last part that is missing ends the walk
// with exists false (a file still to be made). Names are the file system's
// bytes, a link's target too, kept as they are from the walk to the open: a
// path given as text is taken as QFile::encodeName gives it.
std::optional<WalkedPath> walkPath(const QString &path, QString *reason);
std::optional<WalkedPath> walkPath(const QByteArray &path, QString *reason);

// The same walk from a folder already held (`from`, whose path as followed
// is `fromPath`): a relative path goes on from it, never through its name
// again.
std::optional<WalkedPath> walkPathFrom(int from, const QByteArray &fromPath, const QByteArray &path,
                                       QString *reason);

// The folder a path names, held itself (name "."): the walk of the path
// and then "."; nothing, with why in *reason, where it is no folder.
std::optional<WalkedPath> walkFolder(const QByteArray &path, QString *reason);

// The folder a path (absolute) names, held itself, as walkFolder walks to
// it, where every folder missing on the way, and the folder itself, is made
// for the user alone: 0700 whatever the umask, on the disk in its parent
// before anything goes into it, and then looked at and gone into as any
// folder on the way (never through a link put in its place unseen). Folders
// that exist keep their mode. Nothing, with why in *reason and errno (EPERM:
// a link that is not followed), where a folder cannot be made or reached.
std::optional<WalkedPath> walkFolderMade(const QByteArray &path, QString *reason);
// The same from a folder already held (`from`, whose path as followed is
// `fromPath`), for a path relative to it.
std::optional<WalkedPath> walkFolderMadeFrom(int from, const QByteArray &fromPath, const QByteArray &path,
                                             QString *reason);

// Told each step of a walk before anything is opened through it, by a
// caller that judges the way (root's look at its folders): the folder the
// walk starts at ("/", and again where a link names an absolute path), each
// part as it stands in the folder held, a link as itself, and the folder in
// which a part is missing. A step it refuses ends the walk (EPERM).
class WalkWatcher {
public:
    virtual ~WalkWatcher() = default;
    // The walk starts at the folder `path`, held as `folder`, standing as
    // `info`.
    virtual bool reached(const QByteArray &path, int folder, const struct stat &info) = 0;
    // `path` stands as `part` in the folder held as `folder`, standing as
    // `holder`.
    virtual bool looked(const QByteArray &path, const struct stat &part, int folder, const struct stat &holder) = 0;
    // A part of the path is missing in the folder `path`, held as `folder`,
    // standing as `holder`; the walk ends there.
    virtual void missing(const QByteArray &path, int folder, const struct stat &holder) = 0;
};

// The walk of a path (absolute) as walkPath walks it, every step told to
// `watcher` first.
std::optional<WalkedPath> walkPathWatched(const QByteArray &path, WalkWatcher &watcher, QString *reason);

// A name in a folder, as the walk joins them: "/" and "x" give "/x".
QByteArray joinedPath(const QByteArray &folder, const QByteArray &name);
// The folder a path (absolute, as walked) stands in: "/a/b" gives "/a",
// "/a" and "/" give "/".
QByteArray parentPath(const QByteArray &path);

} // namespace hoardlin
