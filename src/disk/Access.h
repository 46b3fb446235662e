#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/stat.h>

#include "disk/Folder.h"

// Who may use a file and how it is kept: its owner, group and mode, its
// extended attributes (its access list among them) and its file flags. Every
// change of them in the program goes through these calls.
namespace hoardlin {

// --- Extended attributes ---------------------------------------------------
// Through a handle, which may be one that opens nothing (O_PATH: then, for
// a folder, through the folder opened for reading from it, else through
// the path the system shows it under), or through a file held (its
// readable handle where it has one).

// The names of a file's extended attributes; none where the file system
// keeps none. Nothing, with errno, where they cannot be listed.
std::optional<QList<QByteArray>> attributeNames(int handle);
std::optional<QList<QByteArray>> attributeNames(const HeldFile &file);

// An attribute's value; nothing, with errno (ENODATA: not there), where it
// cannot be read.
std::optional<QByteArray> attributeValue(int handle, const QByteArray &name);
std::optional<QByteArray> attributeValue(const HeldFile &file, const QByteArray &name);

// Sets an attribute (with `onlyNew`, only where the file has none of that
// name), or removes one. False, with errno.
bool setAttribute(int handle, const QByteArray &name, const QByteArray &value, bool onlyNew = false);
bool setAttribute(const HeldFile &file, const QByteArray &name, const QByteArray &value, bool onlyNew = false);
bool removeAttribute(int handle, const QByteArray &name);
bool removeAttribute(const HeldFile &file, const QByteArray &name);

// The name of the attribute that holds a file's access list, and of the one
// that holds a folder's default access list, which every file and folder
// made in it is given.
inline constexpr char kAccessListAttribute[] = "system.posix_acl_access";
inline constexpr char kDefaultAccessListAttribute[] = "system.posix_acl_default";

// An access list as the system keeps it in that attribute: a version, then
// entries of a tag, rights (read 4, write 2, run 1) and an id, sorted by tag,
// then id; every number little-endian.
struct AccessEntry {
    quint16 tag;
    quint16 rights;
    quint32 id;
};
namespace accesslist {
inline constexpr quint16 kOwner = 0x01;  // the file's owner
inline constexpr quint16 kUser = 0x02;   // a user it names
inline constexpr quint16 kGroup = 0x04;  // the file's group
inline constexpr quint16 kNamedGroup = 0x08; // a group it names
inline constexpr quint16 kMask = 0x10;   // the most a named user or group gets
inline constexpr quint16 kOthers = 0x20; // everyone else
inline constexpr quint32 kNoId = 0xffffffff;
inline constexpr quint16 kRead = 4;
inline constexpr quint16 kWrite = 2;
} // namespace accesslist
QByteArray encodedAccessList(const QList<AccessEntry> &entries);
// The entries of an attribute's bytes; nothing for bytes of another shape.
std::optional<QList<AccessEntry>> decodedAccessList(const QByteArray &bytes);

// The entries of a file's access list or default access list (`attribute`
// one of the two names above): none where it has none; nothing, with errno,
// where it cannot be read or is of another shape (EBADMSG).
std::optional<QList<AccessEntry>> accessListOf(int handle, const char *attribute);

// Whether a file has an access list beyond its mode (or it cannot be told).
bool hasAccessList(int handle);

// Whether an error says the file system keeps no such attribute at all.
bool noAttributesKept(int error);

// --- Owner, group, mode, flags ---------------------------------------------

// Gives a file an owner and a group (uid_t(-1), gid_t(-1): kept as they are).
// False, with errno.
bool giveOwner(int handle, uid_t owner, gid_t group);

// Gives a file its permission bits. False, with errno.
bool giveMode(int handle, mode_t mode);

// Gives a folder just made (held by a handle that opens nothing, `name` in
// `parent`) its mode 0700, through the handle, which no link swapped in can
// redirect. False, with errno.
bool giveMadeFolder(int held, int parent, const QByteArray &name);

// A held file's file flags (FS_IOC_GETFLAGS, as lsattr shows them); where it
// is not open for reading, those the system tells without opening it
// (immutable, append-only, no-dump, compressed); 0 where none are kept.
int fileFlagsOf(const HeldFile &file);

// Why a file with these flags is not written at all, by anyone; empty where
// nothing in them forbids it.
QString refusedByFlags(int flags);

// --- What the system lets the running user do ------------------------------
// As the system tells it for the user's effective ids (faccessat, AT_EACCESS).

// Whether the user may write `name` in `folder` (a link in it followed).
// False, with errno.
bool userMayWrite(int folder, const QByteArray &name);

// Whether the user may put names in and take names out of the folder held
// as `folder`. False, with errno.
bool userMayChangeNamesIn(int folder);

// --- Giving a new file what it is to have ----------------------------------

// Gives a file that the program makes in a folder (`folder` what the folder
// is) to whoever the folder serves: the folder's group; readable and
// writable by that group where the group may write in the folder, else by
// the owner alone (0600), whatever the umask. What the system refuses (a group the
// user is no member of) is left as it was, and a group the file could not
// be given gets nothing.
void giveFolderDefaults(int handle, const struct stat &folder);

// Gives a new file, made for the running user alone, all that the old file
// it is to replace has of who may use it and how it is kept: its owner, its
// group, its extended attributes (its access list among them), the file
// flags a user may set (never immutable or append-only) and then its mode,
// in that order, so that at no moment is it open to anyone the old file
// keeps out. False, with why in *reason, where any of it cannot be given.
bool inheritFrom(int handle, const HeldFile &old, QString *reason);

// Gives a file (a new one of the running user's, or one to be written in
// place) the owner, group, access list and permission bits of `like`, as far
// as the running user may (only root gives a file away; a group is given
// only by a member; where it is not, the group gets no right), then looks at
// what it has: false, with why in *reason, where it is more open than `like`.
bool matchRightsOf(int handle, const HeldFile &like, QString *reason);

} // namespace hoardlin
