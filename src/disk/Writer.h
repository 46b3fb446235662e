#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "disk/Access.h"
#include "disk/FileStamp.h"
#include "disk/Folder.h"
#include "disk/Ownership.h"
#include "disk/PathWalk.h"

// The writer: every file the program writes goes through it, in one of
// three ways.
//
// - A new file, then a rename: the bytes go to a new file beside the old one
//   (under its working name, see workingNameOf, held by the writer until it
//   has its name), which has all it is to have of who may use it before it
//   holds a byte: for the running user alone until it has the old file's
//   owner, group, attributes, access list, flags and mode (or what the
//   write's NewFileRule gives it); it is synced, renamed over the old file,
//   and the folder is synced. A file that is new takes its name only where
//   nothing appeared under it meanwhile.
//   Where the write is given what the old file must still hold (the stamp of
//   what a decision to write over it was made on, WriteWay::decidedOn), it
//   is compared at the very instant the new bytes take its name: where the
//   file system swaps two names in one step (a rename exchange: ext4, xfs,
//   btrfs, tmpfs), the new file and the old swap names, and what was swapped
//   out, now under the working name, is looked at (held locked meanwhile;
//   its look where that tells for sure, else its bytes, read and digested).
//   Where it is not what the decision was made on (or was written into while
//   it was looked at), the two swap back, and the write is taken back
//   (TakenBack: the new bytes stood under the name for a moment): the caller
//   decides again. What the swap back puts under the working name is removed
//   only where it is the new file as made, or holds exactly the new bytes or
//   what was decided on; anything else is another writer's (its rename
//   landed between the swap and the swap back) and stays there, for a start
//   to offer back. Where names cannot be swapped, the old file is moved aside
//   under a working name and looked at there, and the new file named with a
//   rename that replaces nothing: changed, the old file goes back
//   (ChangedSince), unless a file appeared under the name meanwhile, which
//   stays (so does the old one, for a start to offer back, unless it holds
//   what was decided on); once the new file has the name, the old one is
//   looked at again (a writer that holds it open writes into it there) and,
//   written into, takes its name back (TakenBack). A file that appeared
//   where none was decided on is no file that was decided on either. Not
//   closed without the other writer's help: a write between the last look
//   and the swap that keeps the size and sets the times back, and writes
//   through a handle held open on the old file once it has no name.
// - In place after a copy: where the old file cannot be replaced (a second
//   name, another user's file, rights a new file cannot be given, a folder
//   that refuses the new file), its old bytes first stand in a named, synced
//   copy (the caller's OldBytesCopier), then the file itself is written,
//   cut and synced; the copy goes once the new bytes are on the disk, or
//   the old bytes are put back. With WriteWay::decidedOn, the old bytes read
//   are compared with it before the copy is made, and the file is looked at
//   again right before it is written: changed since, it is not written (and
//   the copy goes); and once more right before it is cut: bytes another
//   writer added since (past the longer of the old and new bytes) put the old
//   bytes back, followed by them (TakenBack).
// - A new file only (makeFileForFolder, writeNewUniqueFile): never over
//   anything. A file so made that its maker holds open may be written again
//   whole, longer each time, by writeHeldFile.
//
// The path is walked once (see walkPath), and all that follows is done in
// the folders the walk holds, never through the path again. A link is
// followed to the file it names, except where the system's guard of shared
// folders would not follow it. What is not a regular file is never written
// over; an immutable or append-only file is not written; a file above
// kLargestFileRead is refused unless the write allows any size.
namespace hoardlin {

// A file to be written, walked once: the folder where its name as given
// stands, held, with that name (copies of its old bytes are named after it
// and go there), and the file that name leads to, every link followed.
struct WriteTarget {
    WalkedPath named; // name: the last part as given
    WalkedPath file;  // name: the file itself, no link
};

// The walk of a path to be written; nothing, with why in *reason ("… Such a
// link is not followed, so nothing was written."), where it leads nowhere.
std::optional<WriteTarget> walkTarget(const QString &path, QString *reason);

// The same for a name in a folder already held (a handle on it and its path
// as walked), walked from that folder.
std::optional<WriteTarget> walkTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                        QString *reason);

// The same for a file of the program's own in a folder of its own (a record
// of what a list held, a kept text): the name itself, never a link that
// stands there followed. Nothing, with why in *reason, where a link stands
// there; one put there since is refused by the write (see writeTo), so
// nothing is ever written through it.
std::optional<WriteTarget> ownTargetIn(int folder, const QByteArray &folderPath, const QByteArray &name,
                                       QString *reason);

// A file whose old bytes are copied before it is written in place: the
// folder its name stands in (held; `folderPath` as walked), that name, and
// the file itself as it stood when looked at, with a handle that holds it.
struct CopiedFile {
    int folder = -1;
    QByteArray folderPath;
    QString fileName;
    struct stat file {};
    int heldFile = -1;
};

// A copy of old bytes, on the disk under its name until removed.
struct OldBytesCopy {
    QString path; // to tell the user
    std::function<void()> remove;
};

// Makes a copy of a file's old bytes, whole and on the disk, before it is
// written in place with `newBytes`; nothing, with why in *reason, where no
// copy could be made.
using OldBytesCopier = std::function<std::optional<OldBytesCopy>(const CopiedFile &file, const QByteArray &old,
                                                                 const QByteArray &newBytes, QString *reason)>;

// Whom a file that the write makes belongs to and who may open it.
struct NewFileRule {
    enum Kind {
        // A file of the program's own (see giveFolderDefaults); a file that
        // is there keeps all it is.
        FolderDefaults,
        // A file the user chose: the mode the umask leaves (made by root in
        // another user's folder, it is that user's). A file that is there
        // keeps all it is.
        Umask,
        // Exactly the rights of another file, `like` (see matchRightsOf),
        // whoever's the file was before. Written in place, the file is first
        // made no more open than `like`, or not written.
        Like,
    };
    Kind kind = FolderDefaults;
    const HeldFile *like = nullptr;
};

// Told by a write, as it goes, what a write cut off would leave behind, so
// that it can be noted before it stands. Folders are given by their paths
// as the write's walk followed them (absolute, without links), names as the
// file system names them.
class WriteWitness {
public:
    virtual ~WriteWitness() = default;
    // A new file is about to be made under `name` in `folder`, where nothing
    // stands under that name now; it is made only under that name, never in
    // place of another file.
    virtual void aboutToMake(const QByteArray &folder, const QByteArray &name) = 0;
    // That new file was made, and is this file (its number; see
    // identityAt for its birth).
    virtual void made(const FileIdentity &file) = 0;
    // The file `file` (a link followed) is about to be written in place; its
    // name stands as `name` in `folder`, where the copies of its old bytes
    // go.
    virtual void aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const FileIdentity &file) = 0;
};

// What a write over a file that must still hold what a decision was made on
// did: written, failed (nothing written; *error says why), or nothing
// written because the file holds something else now: before the new bytes
// took its place (ChangedSince), or seen once they had, so that they stood
// in its place for a moment (another program may have read them) and were
// taken back (TakenBack).
enum class WriteOver { Written, Failed, ChangedSince, TakenBack };

// Whether nothing was written because the file holds something else now.
inline bool changedSince(WriteOver over)
{
    return over == WriteOver::ChangedSince || over == WriteOver::TakenBack;
}

// How a write may go.
struct WriteWay {
    // Where the old file cannot be replaced by a new one: written in place
    // after a copy by `copier`, written in place without one (the caller
    // keeps the old bytes safe), or not written.
    enum class InPlace { AfterCopy, WithoutCopy, Never };
    InPlace inPlace = InPlace::AfterCopy;
    OldBytesCopier copier;
    // Whether a file above kLargestFileRead is refused, or replaced all the
    // same where it can be replaced whole (a file the user chose).
    bool anyOldSize = false;
    NewFileRule rule;
    // Told what the write is about to leave, where one is given.
    WriteWitness *witness = nullptr;
    // What the file must still hold when the new bytes take its place: the
    // stamp of what a decision to write over it was made on (see the
    // contract above). Nothing: written over whatever stands (the user chose
    // so, or the file is the program's own). A write given one names no
    // working file that a cut-off write would leave as a new file (no
    // witness).
    std::optional<FileStamp> decidedOn;
};

// Writes the bytes to the target as the way allows, all or nothing: false,
// with "The file could not be written:", `shown` and why in *error. On
// success *written gets the stamp of the new content, and *error stays empty
// unless the file holds the new bytes but its folder could not be put on the
// disk: then *error says so (a power cut soon may undo the write).
bool writeTo(const WriteTarget &target, const QString &shown, const QByteArray &bytes, const WriteWay &way,
             QString *error, FileStamp *written = nullptr);

// The same, walking the path first.
bool writeFile(const QString &path, const QByteArray &bytes, const WriteWay &way, QString *error,
               FileStamp *written = nullptr);

// The same, telling apart a file that holds something else now than the
// way's decidedOn (nothing written: ChangedSince) from a write that failed.
WriteOver writeOver(const WriteTarget &target, const QString &shown, const QByteArray &bytes, const WriteWay &way,
                    QString *error, FileStamp *written = nullptr);
WriteOver writeFileOver(const QString &path, const QByteArray &bytes, const WriteWay &way, QString *error,
                        FileStamp *written = nullptr);

// A new file only: the file `name` in `folder` (`folderInfo` what the folder
// is), given its folder's defaults (see giveFolderDefaults) and filled by
// `fill` where one is given (false, with errno, fails the making) before it
// takes its name, never in place of anything (see makeNamedFile). Empty,
// with errno: EEXIST where something stands under the name.
FileHandle makeFileForFolder(int folder, const struct stat &folderInfo, const QByteArray &name,
                             const GiveCall &fill = {});
// The same, the folder looked at first: empty, with errno, where it cannot
// be.
FileHandle makeFileForFolder(int folder, const QByteArray &name, const GiveCall &fill = {});

// What a file that writeNewUniqueFile makes is given before it holds a
// byte; false, with why in *reason (empty: errno), fails the making.
using GiveWithReason = std::function<bool(int handle, QString *reason)>;

// A new file only, under a name of its own: the bytes go to a new working
// file in `folder`, named `workingStem` and a unique ending (see
// makeWorkingFile; the user's alone, or as `give`, where given, makes it,
// before it holds a byte), are synced, and the file then takes the name
// `stem` and a unique ending (tried again where one is taken), never in
// place of anything; the folder is synced. The name it took, or nothing,
// with why in *reason: then nothing of it stays.
std::optional<QByteArray> writeNewUniqueFile(int folder, const QByteArray &workingStem, const QByteArray &stem,
                                             const QByteArray &bytes, const GiveWithReason &give, QString *reason);

// Writes a file that its maker made as a new file only and holds open
// (`handle`) again whole with `bytes`, which begin with all it held, and
// syncs it; false, with why in *reason.
bool writeHeldFile(int handle, const QByteArray &bytes, QString *reason);

// Whether the file open as `handle`, found under the working name
// `workingName`, is the new file of a write through a new file that never
// took its name (a write cut off before it): while it stands under its
// working name, such a file bears that name as a mark (an extended
// attribute, removed once it is named). False where the file system keeps
// no such marks, and for a file a swap of names put there.
bool isUnnamedNewFile(int handle, const QByteArray &workingName);

// Writes all the bytes at the start of an open file.
bool writeFully(int handle, const QByteArray &bytes, QString *reason);

} // namespace hoardlin
