#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include "collection/CollectionFile.h"
#include "platform/PathWalk.h"

// The system calls behind every read and write of a user's file, which the
// copies of old bytes, the writer and the recovery at the start share. Not
// for use outside the collection layer.
namespace hoardlin::fileio {

// "<what>\n<path>\n<reason>", the shape of every file message.
QString describe(const QString &what, const QString &path, const QString &reason);

// The system's words for an error number.
QString systemError(int code = errno);

// Puts a written file's data on the disk (the call tests may replace).
int syncData(int handle);

// Puts a folder's entries (a name just made, renamed or removed) on the disk
// (the call tests may replace). A file system that cannot sync a folder
// keeps its entries by other means. False with why in *reason.
bool folderSynced(int handle, QString *reason);

// The same for a folder held by a handle that opens nothing (O_PATH, as the
// walk holds it): it is opened through that handle, never by its name.
bool heldFolderSynced(int held, QString *reason);

// Reads everything from the start of an open file, as long as it is no
// larger than kLargestFileRead; memory that runs out fails the read.
bool readAll(int handle, QByteArray &bytes, QString *reason);

// Why a file of this size is neither read nor written over.
QString tooLargeReason(qint64 size);

// Why a file of this size, which would have to be written in place, is not
// written over.
QString tooLargeToWriteInPlaceReason(qint64 size);

inline const QString kNoMemoryReason = QStringLiteral("There is not enough memory to read it.");

// Writes all the bytes at the start of an open file.
bool writeFully(int handle, const QByteArray &bytes, QString *reason);

// A file to be written, walked once (see walkPath): the folder where its
// name as given stands, held, with that name (the copies of its old bytes
// are named after it and go there, where the next start looks for them),
// and the file that name leads to, every link followed. All that is done to
// either afterwards goes through these handles, never through the path.
struct WriteTarget {
    WalkedPath named; // name: the last part as given
    WalkedPath file;  // name: the file itself, no link
};

// The walk of a path to be written; nothing, with why in *reason ("… Such a
// link is not followed, so nothing was written."), where it leads nowhere.
std::optional<WriteTarget> walkTarget(const QString &path, QString *reason);

// The same for a name in a folder already held (see walkFolder; a handle on
// it and its path as walked), walked from that folder.
std::optional<WriteTarget> walkTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                        QString *reason);

// The name the user database gives a user ("root"), else "user number N".
QString userNameOf(uid_t user);

// Why a walk (see walkPath) ended before a file to write: a link that is
// not followed is told as the writer tells it ("… Such a link is not
// followed, so nothing was written.").
QString nothingWrittenReason(const QString &walkFailed);

// A file as it stood when it was looked at, held by a handle that opens
// nothing (no pipe waited on, no device started), so that all that is read
// of it later is read of that file, whatever stands under its name since.
struct OldFile {
    FileHandle held;     // O_PATH
    FileHandle readable; // the same file opened for reading, where the user may read it
    struct stat info {};
    // Its file flags (FS_IOC_GETFLAGS, as lsattr shows them); where it
    // cannot be opened for reading, those the system tells without it
    // (immutable, append-only, no-dump, compressed).
    int flags = 0;
};

// The names of a file's extended attributes (through a path to it, or
// through its handle where the path is empty); none where the file system
// keeps none. Nothing where they cannot be listed.
std::optional<QList<QByteArray>> attributeNames(const QByteArray &path, int handle);

// An extended attribute's value (through the path, or the handle where the
// path is empty); nothing, with errno, where it is not there or cannot be
// read.
std::optional<QByteArray> attributeValue(const QByteArray &path, int handle, const QByteArray &name);

// Holds what stands under `name` in `folder` (a handle from walkPath)
// without following a link. False, with errno, where nothing does (ENOENT)
// or it cannot be held.
bool holdFile(int folder, const QByteArray &name, OldFile &file);

// Opens what a handle that opens nothing (O_PATH, `held`, found as `name`
// in `folder`) holds, with `flags`, through that handle, so that it is the
// same file; where the system shows no handles as paths, by its name once
// more, following no link, and only if it is the same file. -1 where it
// cannot be opened.
int openHeld(int held, int folder, const QByteArray &name, int flags);

// Opens `name` in `folder` to be read, only once what stands there is
// known: it is held without following a link by a handle that opens nothing
// (no pipe waited on, no device started), `fits` is asked of it (with -1 for
// a handle), only what that handle holds is then opened, and `fits` is asked
// again of the open file (with its handle). In *info, what it was when
// opened. An empty handle where it is no such file.
FileHandle openKnownFile(int folder, const QByteArray &name,
                         const std::function<bool(const struct stat &info, int handle)> &fits, struct stat *info);

// Gives a new file, made for the running user alone, all that the old file
// has of who may use it and how it is kept: its owner, its group, its
// extended attributes (its access list among them), the file flags a user
// may set (no-dump, no access times and the like; never immutable or
// append-only) and then its mode, in that order, so that at no moment is it
// open to anyone the old file keeps out. False, with why in *reason, where
// any of it cannot be given (another user's file saved by a user who is not
// the super-user, a group the user is not in, an attribute or flag that
// cannot be set, a bit the system drops).
bool takeIdentity(int handle, const OldFile &old, QString *reason);

// Gives a file (a new one of the running user's, or one to be written in
// place) the owner, group, access list and permission bits of `like`, as far
// as the running user may (only root gives a file away; a group is given
// only by a member; where it is not, the group gets no right), then looks at
// what it has: false, with why in *reason, where it is more open than `like`
// (an owner who is neither the running user, nor root, nor the owner of
// `like`; a bit `like` has not; an access list `like` has not).
bool giveLikeness(int handle, const OldFile &like, QString *reason);

} // namespace hoardlin::fileio
