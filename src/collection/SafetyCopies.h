#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include "collection/CollectionFile.h"
#include "disk/Folder.h"
#include "disk/Writer.h"

namespace hoardlin {

// A folder that copies go to or are found in, held open (see HeldFolder);
// in the state folder, with the tag of the folder of the files whose copies
// it holds.
struct CopyPlace : HeldFolder {
    QString tag;
};

// Copies of a file's old bytes, made before the file is written in place
// (see WriteCollectionLines); what the next start does with those that a
// write left behind is in InterruptedSaves.h.
//
// A copy is written and synced under a working name, then given its copy
// name, and its folder is synced: whatever stands under a copy's name was
// finished by the program. The name also records what that write was about
// to put in the file, so that a write which ended, but whose copy's removal
// never reached the disk, is not taken for one cut off.
//
// Copies stand beside their file where no one but the user may put a file in
// its folder; else beside it all the same where everyone who may put a file
// in its folder may write the file anyway (a folder a group shares, see
// SharedCopiesRule), with the file's group and mode (and, for the file's
// owner where the group's rights do not reach them, an access list), so
// that every user who may write the file learns of a write cut off there;
// else in the state folder (see stateFolder), which is used only when it is
// a folder of the user's own that no one else may write in, held in a folder
// from which no other user can move it, and only through a handle on it, so
// that nothing put in its place later receives a copy. What root makes in a
// folder of another user is that user's.

// A copy made for one write in place, on the disk under its name until
// removed.
class SafetyCopy {
public:
    SafetyCopy(std::shared_ptr<const CopyPlace> place, QString name);

    // Where it stands, to tell the user.
    QString path() const;
    // Removes it from the folder it was made in.
    void remove() const;

private:
    std::shared_ptr<const CopyPlace> m_place;
    QString m_name;
};

// For the writer: makes a copy of the file's old bytes, whole and on the
// disk, before the file is written in place with `newBytes`: beside its name
// in the folder held, else in the state folder, never through a path walked
// again. Nothing, with every place tried and why it was not used in *reason,
// when no such copy could be made.
std::optional<SafetyCopy> MakeSafetyCopy(const CopiedFile &file, const QByteArray &old, const QByteArray &newBytes,
                                         QString *reason);

// The way the program writes its files and the files the user chooses:
// where a file must be written in place, its old bytes first go to a copy
// made by MakeSafetyCopy.
WriteWay WayWithSafetyCopies(NewFileRule rule = {});

// What the start needs of copies' places and names to find what writes left
// behind (see InterruptedSaves.h).

// The folder of the files, walked to (see walkFolder: links and ".."
// resolved as the system resolves them) and held open as a place where
// copies are looked for; nothing where it cannot be.
std::shared_ptr<const CopyPlace> OpenedCopyPlace(const QString &folder);
// The same for a folder named in the file system's bytes.
std::shared_ptr<const CopyPlace> OpenedCopyPlace(const QByteArray &folder);

// The state folder as the place for copies of the files of the folder
// `files` holds, where it is there and fit for copies (see stateFolder);
// nothing otherwise.
std::shared_ptr<const CopyPlace> ExistingStateCopyPlace(const CopyPlace &files);

// The same, made where it is missing, as a copy is made there; nothing, with
// why in *reason, where it cannot be made or is not fit.
std::shared_ptr<const CopyPlace> MadeStateCopyPlace(const CopyPlace &files, QString *reason);

// What the name of a leftover of a place tells: the file it belongs to,
// whether it is a working file (a copy never finished) or a copy, and what
// the copy's write was putting in the file (empty where the name does not
// tell).
struct LeftoverName {
    QString fileName;
    bool working = false;
    QString wrote;
};

// Reads the names of one place's leftovers.
class LeftoverNames {
public:
    explicit LeftoverNames(const CopyPlace &place);
    // Nothing for a name of another shape.
    std::optional<LeftoverName> read(const QString &name) const;
    // Whether a leftover read so is one of the file `fileName`: its name
    // holds the file's name, cut where it would not fit (see nameStart).
    bool isOf(const LeftoverName &leftover, const QString &fileName) const;

private:
    QRegularExpression m_pattern;
    QString m_tag;
};

// What a write was putting in its file, as a copy's name records it.
QString WroteOf(const QByteArray &bytes);

// Removes a name from a place; true also where it was gone already.
bool RemoveFromPlace(const CopyPlace &place, const QString &name);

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
    // folder `place` holds.
    SharedCopiesRule(const CopyPlace &place, const struct stat &file, int heldFile);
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

private:
    bool m_fits = false;
    struct stat m_file {};
};

} // namespace hoardlin
