#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/stat.h>

#include "disk/Handle.h"

// A folder held by a handle, and what the program does in it: every open,
// making, naming and removal of a name goes through these verbs, each
// relative to a folder handle and never through a link in the last part.
namespace hoardlin {

// --- Holding and opening ---------------------------------------------------

// Whether a link in the last part is followed.
enum class Links { Followed, NotFollowed };

// A folder held by a handle that opens nothing (O_PATH), for the *at calls:
// `name` in `folder` (AT_FDCWD: a path from the working folder).
FileHandle holdFolder(int folder, const QByteArray &name, Links links);

// What stands under `name` in `folder`, whatever it is, held by a handle that
// opens nothing (no pipe waited on, no device started), never through a link.
FileHandle holdChild(int folder, const QByteArray &name);

// A folder held by a handle that opens nothing, opened itself to be read and
// synced.
FileHandle openFolderToRead(int held);

// The folder `name` in `folder`, opened to be read, never through a link.
FileHandle openChildFolder(int folder, const QByteArray &name);

// How a file is opened: never through a link, never waiting on a pipe, and
// never making a terminal the program's.
enum class Access { Read, ReadWrite };
FileHandle openChild(int folder, const QByteArray &name, Access access);

// Opens what a handle that opens nothing (`held`, found as `name` in
// `folder`) holds, through that handle, so that it is the same file; where
// the system shows no handles as paths, by its name once more, never
// through a link, and only if it is the same file.
FileHandle openHeld(int held, int folder, const QByteArray &name, Access access);

// The path under which the system finds what a handle holds.
QByteArray handlePath(int handle);

// A file as it stood when it was held (see holdFile): all that is read of it
// later is read of that file, whatever stands under its name since.
struct HeldFile {
    FileHandle held;     // O_PATH
    FileHandle readable; // the same file opened for reading, where the user may read it
    struct stat info {};
    // Its file flags (as lsattr shows them); where it cannot be opened for
    // reading, those the system tells without it.
    int flags = 0;
};

// Holds what stands under `name` in `folder` without following a link, and
// opens an ordinary file for reading through that hold where the user may.
// False, with errno, where nothing does (ENOENT) or it cannot be held.
bool holdFile(int folder, const QByteArray &name, HeldFile &file);

// A folder held open to be read, synced and worked in: everything done in it
// (making, naming, syncing, removing, reading) goes through its handle,
// never through its name again.
struct HeldFolder {
    FileHandle handle;   // opened to be read
    QString path;        // to name it to the user, without a final "/"
    QByteArray followed; // as walked (absolute, without links), for walks from it
};

// The folder a handle holds (one that may open nothing; `followed` its path
// as walked), opened to be read. Empty, with errno, where it cannot be.
HeldFolder heldFolderOf(int held, const QByteArray &followed);

// --- Looking ---------------------------------------------------------------

// What an open handle (one that may open nothing) holds: fstat. Nothing,
// with errno, where it cannot be told.
std::optional<struct stat> infoOf(int handle);

// What stands under `name` in `folder`, never through a link (a link is told
// as itself). Nothing, with errno (ENOENT: nothing stands there).
std::optional<struct stat> infoAt(int folder, const QByteArray &name);

// What stands under `name` in `folder`, never through a link: nothing, an
// ordinary file that has a second name (written in place, never replaced),
// or anything else.
enum class StandsAt { Nothing, FileWithSecondName, Other };
StandsAt whatStandsAt(int folder, const QByteArray &name);

// What a path (absolute or from the working folder) leads to, as the system
// finds it: a link in the last part followed (stat) or told as itself
// (lstat). Nothing, with errno.
std::optional<struct stat> infoOfPath(const QByteArray &path, Links links);

// Where the link `name` in `folder` (AT_FDCWD: a path from the working
// folder) points, as it is written. Nothing, with errno.
std::optional<QByteArray> linkTarget(int folder, const QByteArray &name);

// --- Making ----------------------------------------------------------------

// Six letters or digits, different at each call, that make a name unique.
QByteArray uniqueEnding();

// The one working name of a file to be named `name` (a new file that is to
// take its place, or one made where no file can be made unnamed): "." and
// the name (cut, between characters, where it would not fit), ".saving-"
// and a unique ending. A start that holds the data folder's guard removes
// the working files of its files that it finds (see fileOfWorkingName),
// unless a writer holds them (see removeWorkingFileUnlessHeld).
QByteArray workingNameOf(const QByteArray &name);

// The name a working name was made for (or one an earlier version made a
// first start's file under, ".making-" in place of ".saving-"); nothing
// for a name of another shape.
std::optional<QByteArray> fileOfWorkingName(const QByteArray &workingName);

// Makes a file under `stem` and a unique ending, never over anything
// (an exclusive create, tried again under a new ending where the name is
// taken); `stem` empty: under a working name of `name` (see workingNameOf).
// Open for reading and writing, with `mode` (0: no one but root opens it
// until it is given its own, and no clean-up but root's where a kill leaves
// it); *made gets its name. It is locked (see tryLockExclusive) while the
// handle is open, before anyone else could take its lock, so that no
// clean-up takes it from its writer (see removeWorkingFileUnlessHeld).
// Empty, with errno.
// `mayUse`, where given, is asked of each name before it is tried: false
// tries another.
FileHandle makeWorkingFile(int folder, const QByteArray &stem, mode_t mode, QByteArray *made,
                           const QByteArray &name = {}, const std::function<bool(const QByteArray &)> &mayUse = {});

// What a file made by makeNamedFile is given before it takes its name:
// owner, group, mode, then its bytes. False, with errno, fails the making.
using GiveCall = std::function<bool(int handle)>;

// Makes the file `name` in `folder` so that no one opens it before it has
// all `give` gives it: unnamed where the system allows, else
// under its working name, and only then named, never in place of anything
// that stands there. Empty, with errno: EEXIST where something stands under
// the name (made by someone else meanwhile). Nothing of a file that failed
// stays.
FileHandle makeNamedFile(int folder, const QByteArray &name, const GiveCall &give);

// Makes the folder `name` in `folder` with `mode` (the umask applies). False
// with errno (EEXIST where something stands there).
bool makeFolder(int folder, const QByteArray &name, mode_t mode);

// --- Naming and removing ---------------------------------------------------

enum class Naming {
    ReplacingNothing, // false with EEXIST where something stands under `to`
    Replacing,        // whatever stands under `to` goes
    Exchanging,       // `from` and `to` swap places, both stay
};

// Gives what stands under `from` in `folder` the name `to`. Without
// replacing, on a file system that cannot be asked to keep a name, through
// a second name; on one that keeps no second names either (FAT), the name is
// looked at first. Exchanging, on a file system that cannot swap two names:
// false with EINVAL, ENOSYS or EOPNOTSUPP (see exchangeUnsupported). False,
// with errno.
bool giveName(int folder, const QByteArray &from, const QByteArray &to, Naming naming);

// Whether giveName's errno says that the file system cannot swap two names.
bool exchangeUnsupported(int error);

// Removes a name (never a folder). False, with errno.
bool removeName(int folder, const QByteArray &name);

// Removes the folder at `path` where it is empty (and nothing else): safe
// in a signal handler. False, with errno (ENOTEMPTY where something stands
// in it).
bool removeEmptyFolder(const char *path);

// Removes a working file (see makeWorkingFile) that a write cut off left,
// and nothing a writer still holds: the file is opened (never through a
// link, never waiting), its lock taken without waiting, and its name removed
// only where the lock was taken and the name still names that ordinary
// file. False, with errno, where it stays (EWOULDBLOCK: a writer holds it).
bool removeWorkingFileUnlessHeld(int folder, const QByteArray &name);

// Removes a name, then puts the folder (held as `folder`) on the disk.
bool removeNameSynced(int folder, const QByteArray &name);

// Every name in a folder (held by any handle), read through a handle of its
// own; none where the folder cannot be read.
QList<QByteArray> namesInFolder(int folder);

} // namespace hoardlin
