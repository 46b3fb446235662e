#pragma once

#include <optional>
#include <sys/types.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "disk/Folder.h"
#include "disk/Handle.h"

struct stat;

// The questions the program asks of what stands on the disk before it reads,
// writes or removes a file of its own, each answered here once.
namespace hoardlin {

// An ordinary file of the running user's own with one name, whoever else
// its mode lets write it (a file the user chose, made with their umask).
bool isOwnFileWithOneName(const struct stat &info);

// What the callers that ask for an ordinary file of the user's own differ
// on: whether it must have one name, whether its mode may let others write
// it, how large it may be, and whether it must have stood unchanged a while
// (so that it is not one being made this very moment).
struct OwnFileRule {
    bool oneName = true;
    bool othersMayWrite = false;
    qint64 largest = -1;       // -1: any size
    int unchangedSeconds = 0;  // its status unchanged for more than this
};
// An ordinary file of the running user's own, as the rule asks.
bool isOwnOrdinaryFile(const struct stat &info, const OwnFileRule &rule);
// The same of what stands under `name` in `folder`, no link followed.
bool isOwnOrdinaryFileAt(int folder, const QByteArray &name, const OwnFileRule &rule);

// Opens `name` in `folder` to be read where it is an ordinary file of the
// user's own as `rule` asks, looked at as held and again once open (see
// openKnownFile: no pipe swapped in is opened); when it was last written in
// *lastWritten. An empty handle where it is no such file.
FileHandle openOwnFile(int folder, const QByteArray &name, const OwnFileRule &rule,
                       QDateTime *lastWritten = nullptr);

// An ordinary file (no link, folder, pipe or device), and a link.
bool isOrdinaryFile(const struct stat &info);
bool isLink(const struct stat &info);
// What stands under `name` in `folder` is a link (false where nothing does).
bool isLinkAt(int folder, const QByteArray &name);

// Its size, when it was last written, and whose it is.
qint64 sizeOf(const struct stat &info);
QDateTime lastWrittenOf(const struct stat &info);
uid_t ownerOf(const struct stat &info);

// A folder of the running user's own that no one else may change (put
// files in, remove or rename them).
bool isOwnPrivateFolder(const struct stat &info);
// The same of the folder a handle holds.
bool isOwnPrivateFolderHeld(int handle);

// Who may change the names in a folder, as far as a folder of the user's
// own for the user alone is asked for: the user alone, another user (its
// owner), or others besides the user (its group or every user may write in
// it). Nothing, with errno, where the folder could not be looked at.
enum class FolderKeeping { UsersAlone, AnotherUsers, OthersMayWrite };
std::optional<FolderKeeping> folderKeepingOf(int handle);

// Whether a folder (as `info` tells) lets no other user move a name it
// holds aside: one of the user's own or of root's, where every user may
// write in it only with the sticky bit.
enum class NamesKept { Kept, AnotherUsersFolder, EveryUserMayMove };
NamesKept namesKeptIn(const struct stat &info);
// The same of the folder a handle holds; nothing, with errno, where it could
// not be looked at.
std::optional<NamesKept> namesKeptInHeld(int handle);

// What a file is: its file system (as st_dev gives it), its number there,
// and its birth time where the file system keeps one.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornNs = 0; // 0: not known
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
std::optional<FileIdentity> identityOf(int handle);
// Its number alone (no birth time), as the record a look gave tells it.
FileIdentity numberOf(const struct stat &info);
std::optional<FileIdentity> identityAt(int folder, const QByteArray &name);
// What one look at `name` in `folder` (never through a link) tells of it:
// whether it is an ordinary file of the user's own with one name (see
// isOwnFileWithOneName), its number and its size. Nothing, with errno.
struct FileLook {
    bool ownWithOneName = false;
    FileIdentity number;
    qint64 size = 0;
};
std::optional<FileLook> lookAt(int folder, const QByteArray &name);
// The same file as before: the same identity, and, where both looks know
// the birth time, the same birth. Where either does not, false: a number
// alone is not sure to name the same file after it was freed.
bool sameFileForSure(const FileIdentity &before, const FileIdentity &now);

// The folder `name` in the held folder `parent`, opened without following a
// link, where it is a folder of the user's own for the user alone (one that
// others could reach is made so); with `make`, made where it is missing
// (for the user alone, and put on the disk in its parent). An empty handle,
// with why in *reason, where it cannot be used; with errno ENOENT and no
// reason where it is missing and not to be made.
FileHandle holdOwnSubfolder(int parent, const QByteArray &name, bool make, QString *reason);

} // namespace hoardlin
