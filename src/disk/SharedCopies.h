#pragma once

#include <QDateTime>
#include <QString>

#include <sys/stat.h>

#include "disk/Handle.h"
#include "disk/Ownership.h"

namespace hoardlin {

// Copies in a folder that others may write in. A copy there may be another
// user's, and is trusted only where putting it back gives no one more than
// they have already, and its bytes reach no one the file keeps out:
// - the folder holds such copies only where no one may put a file in it who
//   may not write the file: no user but its owner and its group may write in
//   it (never a folder every user may write in, as /tmp), its owner is root
//   or may write the file, its group, where it may write in it, is the
//   file's and may write the file (or every user may), and neither the
//   folder nor the file has an access list (which could let users write
//   that the mode does not tell of);
// - the copy is an ordinary file (never a link or a pipe) with one name (a
//   second name would let another file's bytes pass for a copy), no larger
//   than the program reads, finished by the program (see above), whose
//   owner may write the file (its owner, root, or, where the file's group
//   may write it, a member of that group), with exactly the file's group
//   and permission bits, as the program gives them to it;
// - and it has no access list, or one that names no one but the file's
//   owner: the entries of its mode (the group's entry as its mask), and one
//   for the file's owner, who may at most read and write it. The program
//   gives the copy that entry, with the right to read, where the file's
//   owner is neither the user who makes it nor, as the user database tells,
//   of the file's group, and the mode alone would not let them read it: so
//   the owner learns of a write cut off there. They own the file, so they
//   may read and write it whenever they want. Any other copy it makes there
//   has no access list (one its folder hands new files is taken away).
// So the copy is open to exactly those the file is open to. Whoever could
// put such a copy there could have written the file itself.
// The rule holds only while no save of the file runs, which the one-copy
// guard of the data folder sees to.
class SharedCopiesRule {
public:
    // A rule that fits no folder.
    SharedCopiesRule() = default;
    // For the file that stands as `file` tells (a link followed; held by
    // `heldFile`, a handle that may open nothing), whose copies stand in the
    // folder `folder` holds.
    SharedCopiesRule(int folder, const struct stat &file, int heldFile);
    // Whether the folder may hold copies of the file.
    bool fits() const { return m_fits; }
    // The file as it stood when looked at.
    const struct stat &file() const { return m_file; }
    // Whether a copy that stands as `copy` tells may be trusted, as far as
    // can be told before it is opened: all but its access list.
    bool mayTrust(const struct stat &copy) const;
    // Whether the copy open as `handle`, standing as `copy` tells, is
    // trusted (see above), its access list too.
    bool trusts(int handle, const struct stat &copy) const;
    // Gives a new copy (open as `handle`, the user's alone) in the folder
    // `folder` holds the group and permission bits of the file (and, made by
    // root in another user's folder, that user as its owner); false, with
    // errno, where they could not be given.
    bool giveGroupAndMode(int folder, int handle) const;
    // Gives that copy the access list the rule trusts (see above); false,
    // with why in *reason (empty: errno), where it could not be given.
    bool giveOwnerReadingEntry(int handle, QString *reason) const;
    // Whether the copy open as `handle`, as it stands now, is trusted.
    bool trustsHeld(int handle) const;

private:
    bool m_fits = false;
    struct stat m_file {};
};

// When a copy was last written and whose it is, as the look that opened it
// told.
struct CopyMaker {
    QDateTime lastWritten;
    uid_t owner = uid_t(-1);
};

// Opens the copy `name` in `folder` to be read, only once what stands there
// is known (see openKnownFile): an ordinary file of the user's own as `own`
// asks, or, where `shared` is given, a copy it trusts (all but its access
// list as held, all of it once open). In *maker, who made it and when. An
// empty handle where it is no such file.
FileHandle openOwnOrTrustedCopy(int folder, const QByteArray &name, const OwnFileRule &own,
                                const SharedCopiesRule *shared, CopyMaker *maker);

} // namespace hoardlin
