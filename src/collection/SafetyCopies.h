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
#include "disk/SharedCopies.h"
#include "disk/Writer.h"

namespace hoardlin {

// A folder that copies go to or are found in, held open (see HeldFolder);
// in the state folder, with the tag of the folder of the files whose copies
// it holds.
struct CopyPlace : HeldFolder {
    QString tag;
};

// Copies of a file's old bytes, made before the file is written in place
// (see WriteCollectionLinesOver); what the next start does with those that a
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

// A folder a handle holds (one that may open nothing; `followed` its path
// as walked), opened as a place where copies are looked for and kept;
// nothing where it cannot be.
std::shared_ptr<const CopyPlace> HeldCopyPlace(int held, const QByteArray &followed);

// The state folder as the place for copies of the files of the folder
// `files` holds, where it is there and fit for copies (see stateFolder);
// nothing otherwise.
std::shared_ptr<const CopyPlace> ExistingStateCopyPlace(const CopyPlace &files);

// The same, made where it is missing, as a copy is made there; nothing, with
// why in *reason, where it cannot be made or is not fit.
std::shared_ptr<const CopyPlace> MadeStateCopyPlace(const CopyPlace &files, QString *reason);

// The state folder itself, for what the program keeps there beside copies
// (its export notes), as fit as it must be for copies; with `make`, made
// where missing. Nothing, with why in *reason, otherwise.
std::shared_ptr<const CopyPlace> StatePlace(bool make, QString *reason);

// What a copy is, as its name tells, for the words that offer it back.
enum class CopyKind {
    // The old bytes of a file written in place, copied before its write.
    OldBytes,
    // What stood under the file's name as a write's new file took its place,
    // kept from under the working name (see KeepAsCopy): another program's
    // version, often.
    ReplacedVersion,
    // The file itself, moved aside under its working name by a write on a
    // file system that cannot swap two names, kept so (see KeepAsCopy).
    MovedAside,
    // A write's own new file, cut off before it took the file's name (or put
    // back under the working name by a swap back, written into meanwhile),
    // holding lines the file lacks: kept so (see KeepAsCopy).
    UnfinishedSave,
    // A write's new version of a file with a second name, which is written
    // in place, kept beside it where it could not be kept from other
    // programs while it was written, holding lines the file lacks: kept so
    // (see KeepAsCopy).
    KeptBeside,
    // The list as it stood where an add or a save ended without writing,
    // with the lines it lacked then that stood in it while one of that
    // change's writes was taken back (another program built on the new
    // version and dropped them): see KeepVersionAsCopy.
    LinesKept,
};

// What the name of a leftover of a place tells: the file it belongs to,
// whether it is a working file (a copy never finished) or a copy, and what
// the copy's write was putting in the file (empty where the name does not
// tell).
struct LeftoverName {
    QString fileName;
    bool working = false;
    QString wrote;
    CopyKind kind = CopyKind::OldBytes;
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

// Gives the file `name` in a place (a working file a write cut off left that
// holds lines its file `fileName` lacks) a copy's name there (with
// ".another-version-", for a file moved aside ".moved-aside-", for a
// write's own new file ".unfinished-save-", for a new version kept beside a
// file with a second name ".kept-beside-", in place
// of ".before-saving-", and nothing of what a write was putting in the
// file), never in place of anything, so that the start offers it back as a
// copy of a save cut off, and syncs the place. False, with errno, where it
// cannot. The name it was given, in *copyName where given.
bool KeepAsCopy(const CopyPlace &place, const QByteArray &name, const QString &fileName,
                CopyKind kind = CopyKind::ReplacedVersion, QByteArray *copyName = nullptr);

// Keeps `bytes`, a version of the list `path` that no file holds, as a copy
// the next start offers back as the list with lines kept for it (with
// ".lines-kept-", CopyKind::LinesKept): written and synced under a working
// name, then given the copy's name, never in place of anything, beside the
// list's name where its folder is the user's own, else in the state folder
// (see MakeSafetyCopy). Its path, or nothing, with every place tried and
// why it was not used in *reason.
std::optional<QString> KeepVersionAsCopy(const QString &path, const QByteArray &bytes, QString *reason);

// Removes a name from a place; true also where it was gone already.
bool RemoveFromPlace(const CopyPlace &place, const QString &name);

} // namespace hoardlin
