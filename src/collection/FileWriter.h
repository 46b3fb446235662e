#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include "collection/CollectionFile.h"
#include "collection/FileIo.h"

// The whole-file write behind every public writer of CollectionFile.h, for
// the backups and the recovery at the start, which puts a copy back without
// making another. Not for use outside the collection layer.
namespace hoardlin::fileio {

// Whether the old bytes go to a copy before a write in place.
enum class OldBytes { Copied, NotCopied };

// Whether a file above kLargestFileRead is refused (the program's own files)
// or replaced all the same where it can be replaced whole (a file the user
// chose to write over).
enum class OldSize { Bounded, Any };

// Whom a file that the write makes belongs to and who may open it: it has
// all of it before it holds a byte and before it takes its name, so that at
// no moment is it open to anyone else.
struct NewFileRule {
    enum Kind {
        // A file of the program's own, as a first start makes it (see
        // giveAsTheFolderServes): a file that is there keeps all it is.
        AsTheFolderServes,
        // A file the user chose: the mode the umask leaves (made by root in
        // another user's folder, it is that user's). A file that is there
        // keeps all it is.
        Umask,
        // Exactly the owner (where the writer may give a file away: root
        // may, a user may not, whose file it then is), the group (where the
        // writer is in it; else the group has no right to it), the access
        // list and the permission bits of another file, `like`: a backup
        // takes its list's, whoever's the backup was before. Written in
        // place (it has a second name, say), the file is first made no more
        // open than `like`, or not written.
        Like,
    };
    Kind kind = AsTheFolderServes;
    const OldFile *like = nullptr;
};

// Told by a write, as it goes, what a write cut off would leave behind, so
// that it can be noted before it stands (see ExportNotes.h). Folders are
// given by their paths as the write's walk followed them (absolute, without
// links), names as the file system names them.
class WriteWitness {
public:
    virtual ~WriteWitness() = default;
    // A new file is about to be made under `name` in `folder`, where nothing
    // stands under that name now; it is made only under that name, never in
    // place of another file.
    virtual void aboutToMake(const QByteArray &folder, const QByteArray &name) = 0;
    // That new file was made, and is this file.
    virtual void made(const struct stat &file) = 0;
    // The file `file` (a link followed) is about to be written in place; its
    // name stands as `name` in `folder`, where the copies of its old bytes
    // go (see MakeSafetyCopy).
    virtual void aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const struct stat &file) = 0;
};

// See WriteCollectionLines; `shown` names the file in messages.
bool writeTo(const WriteTarget &target, const QString &shown, const QByteArray &bytes, QString *error,
             FileStamp *written, OldBytes keep = OldBytes::Copied, OldSize oldSize = OldSize::Bounded,
             const NewFileRule &rule = {}, WriteWitness *witness = nullptr);

// The same, walking the path first (see walkTarget).
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                OldBytes keep = OldBytes::Copied, OldSize oldSize = OldSize::Bounded, const NewFileRule &rule = {},
                WriteWitness *witness = nullptr);

// Reads a file that a walk found (a link never followed), as long as it is
// an ordinary file no larger than kLargestFileRead: its bytes, and the file
// held in *file. Nothing, with why in *reason, otherwise.
std::optional<QByteArray> readWalked(const WalkedPath &walked, OldFile *file, QString *reason);

} // namespace hoardlin::fileio
