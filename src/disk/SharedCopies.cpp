#include "disk/SharedCopies.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Folder.h"
#include "disk/Reading.h"
#include "disk/Users.h"

namespace hoardlin {

namespace {

// Whether the user may write the file as its owner, group and mode tell:
// its owner (who may give themselves the right at any time), root, every
// user where others may write it, a member of its group where the group may.
bool mayWriteAsModeTells(uid_t user, const struct stat &file)
{
    return user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) != 0 ||
        ((file.st_mode & S_IWGRP) != 0 && userInGroup(user, file.st_gid));
}

// The permission bits a copy of a file in a shared folder has.
constexpr mode_t kPermissionBits = 0777;

// The longest access list a copy of another user may have: its mode's
// three entries, a mask and one named user.
constexpr int kLongestTrusted = 4 + 5 * 8;

// Gives a copy of a file in a shared folder (open as `handle`, with the
// file's group and mode) the access list that SharedCopiesRule trusts, so
// that it is open to no one but those its mode tells of (a list the folder
// hands new files goes) and the file's owner: an entry that lets the owner
// read it where the mode alone does not, as they are not the user, nor root
// (who reads it anyway), nor of the file's group, nor may every user read
// it. So the owner learns of a write cut off there, and gains nothing the
// file does not give them. Where the mode would hold back what the entry
// gives (the owner may not read the file, or the group may not, so that the
// list's mask would not let them), or the file system keeps no access
// lists, the copy has none: only the group's members learn of it then.
// False, with why in *reason, where the list could not be given.
bool ownerReadingEntryGiven(int handle, const struct stat &file, QString *reason)
{
    using namespace accesslist;
    const mode_t mode = file.st_mode;
    const bool ownerNamed = file.st_uid != ::geteuid() && file.st_uid != 0 && (mode & S_IROTH) == 0 &&
        (mode & S_IRUSR) != 0 && (mode & S_IRGRP) != 0 && !userInGroup(file.st_uid, file.st_gid);
    const quint16 group = quint16((mode >> 3) & 7);
    const QByteArray list = encodedAccessList({{kOwner, quint16((mode >> 6) & 7), kNoId},
                                     {kUser, kRead, quint32(file.st_uid)},
                                     {kGroup, group, kNoId},
                                     {kMask, group, kNoId},
                                     {kOthers, quint16(mode & 7), kNoId}});
    const bool given = ownerNamed ? setAttribute(handle, kAccessListAttribute, list)
                                  : removeAttribute(handle, kAccessListAttribute);
    if (given || noAttributesKept(errno) || (!ownerNamed && errno == ENODATA))
        return true;
    *reason = qt_error_string(errno);
    return false;
}

// Whether the access list of a copy of another user (open as `handle`,
// standing as `copy` tells) lets its bytes reach no one but those its mode
// tells of, and the file's owner (see SharedCopiesRule): none, or the
// mode's own entries with one named user, the file's owner, who gets no
// more than to read and write it, and a mask that is the group's rights.
bool trustedAccessList(int handle, const struct stat &copy, const struct stat &file)
{
    using namespace accesslist;
    using Entry = AccessEntry;
    const std::optional<QByteArray> bytes = attributeValue(handle, kAccessListAttribute);
    if (!bytes)
        return errno == ENODATA || noAttributesKept(errno);
    if (bytes->size() > kLongestTrusted)
        return false;
    const std::optional<QList<Entry>> entries = decodedAccessList(*bytes);
    if (!entries)
        return false;
    const quint16 ownerRights = quint16((copy.st_mode >> 6) & 7);
    const quint16 groupRights = quint16((copy.st_mode >> 3) & 7);
    const quint16 othersRights = quint16(copy.st_mode & 7);
    const QList<Entry> plain{
        {kOwner, ownerRights, kNoId}, {kGroup, groupRights, kNoId}, {kOthers, othersRights, kNoId}};
    const auto same = [](const QList<Entry> &a, const QList<Entry> &b) {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](const Entry &x, const Entry &y) {
            return x.tag == y.tag && x.rights == y.rights && x.id == y.id;
        });
    };
    if (same(*entries, plain))
        return true;
    if (entries->size() != 5)
        return false;
    const Entry named = (*entries)[1];
    return named.tag == kUser && named.id == quint32(file.st_uid) && (named.rights & ~(kRead | kWrite)) == 0 &&
        same(*entries, {plain[0], named, plain[1], {kMask, groupRights, kNoId}, plain[2]});
}

} // namespace

SharedCopiesRule::SharedCopiesRule(int folderHandle, const struct stat &file, int heldFile)
    : m_file(file)
{
    const std::optional<struct stat> found = infoOf(folderHandle);
    if (!found || !S_ISREG(m_file.st_mode) || heldFile < 0)
        return;
    const struct stat &folder = *found;
    const bool groupPutsFiles = (folder.st_mode & S_IWGRP) != 0;
    const bool groupWritesFile =
        (m_file.st_mode & S_IWOTH) != 0 || (folder.st_gid == m_file.st_gid && (m_file.st_mode & S_IWGRP) != 0);
    m_fits = (folder.st_mode & S_IWOTH) == 0 && (!groupPutsFiles || groupWritesFile) &&
        (folder.st_uid == 0 || mayWriteAsModeTells(folder.st_uid, m_file)) && !hasAccessList(folderHandle) &&
        !hasAccessList(heldFile);
}

bool SharedCopiesRule::mayTrust(const struct stat &copy) const
{
    return m_fits && S_ISREG(copy.st_mode) && copy.st_nlink == 1 && qint64(copy.st_size) <= kLargestFileRead &&
        copy.st_gid == m_file.st_gid && (copy.st_mode & 07777) == (m_file.st_mode & kPermissionBits) &&
        mayWriteAsModeTells(copy.st_uid, m_file);
}

bool SharedCopiesRule::trusts(int handle, const struct stat &copy) const
{
    return mayTrust(copy) && trustedAccessList(handle, copy, m_file);
}

bool SharedCopiesRule::giveGroupAndMode(int folderHandle, int handle) const
{
    const std::optional<struct stat> folder = ::geteuid() == 0 ? infoOf(folderHandle) : std::nullopt;
    const uid_t owner = folder && folder->st_uid != 0 ? folder->st_uid : uid_t(-1);
    return giveOwner(handle, owner, m_file.st_gid) && giveMode(handle, m_file.st_mode & kPermissionBits) &&
        infoOf(handle).has_value();
}

bool SharedCopiesRule::giveOwnerReadingEntry(int handle, QString *reason) const
{
    return ownerReadingEntryGiven(handle, m_file, reason) && infoOf(handle).has_value();
}

bool SharedCopiesRule::trustsHeld(int handle) const
{
    const std::optional<struct stat> copy = infoOf(handle);
    return copy && trusts(handle, *copy);
}

FileHandle openOwnOrTrustedCopy(int folder, const QByteArray &name, const OwnFileRule &own,
                                const SharedCopiesRule *shared, CopyMaker *maker)
{
    const auto fits = [&own, shared](const struct stat &found, int opened) {
        return isOwnOrdinaryFile(found, own) ||
            (shared && (opened < 0 ? shared->mayTrust(found) : shared->trusts(opened, found)));
    };
    struct stat info {};
    FileHandle handle = openKnownFile(folder, name, fits, &info);
    if (handle.isOpen() && maker)
        *maker = {lastWrittenOf(info), ownerOf(info)};
    return handle;
}

} // namespace hoardlin
