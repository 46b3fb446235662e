#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "disk/Folder.h"
#include "disk/Handle.h"

struct stat;

// The questions the program asks of what stands on the disk before it reads,
// writes or removes a file of its own, each answered here once.
namespace hoardlin {

// An ordinary file of the running user's own, with one name (no second name
// elsewhere that would let another file's bytes pass for it), that no one
// else may write.
bool isOwnPrivateFile(const struct stat &info);

// An ordinary file of the running user's own with one name, whoever else
// its mode lets write it (a file the user chose, made with their umask).
bool isOwnFileWithOneName(const struct stat &info);

// A folder of the running user's own that no one else may change (put
// files in, remove or rename them).
bool isOwnPrivateFolder(const struct stat &info);

// What a file is: its file system (as st_dev gives it), its number there,
// and its birth time where the file system keeps one.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornNs = 0; // 0: not known
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
std::optional<FileIdentity> identityOf(int handle);
std::optional<FileIdentity> identityAt(int folder, const QByteArray &name);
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
