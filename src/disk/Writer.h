#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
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
//   decides again. Where names cannot be swapped, the old file is moved aside
//   under a working name and looked at there, and the new file named with a
//   rename that replaces nothing: changed, the old file goes back, with a
//   rename that replaces nothing; once the new file has the name, the old one
//   is looked at again (a writer that holds it open writes into it there)
//   and, written into, takes its name back: the new file is first moved off
//   the name under a working name of its own (TakenBack). No rename of a
//   write replaces anything but the old file itself, at the one instant its
//   new bytes take its name.
//   The new file has one owner from its making to its naming or removal
//   (the writer's NewFile, with its table of states); every removal of what
//   a write leaves under a working name (the new file, the old file swapped
//   out or moved aside, another writer's file a swap back put there) goes
//   through one gate, removeLeftover: read (or known by a look that tells
//   for sure), it goes only where every entry of it stands in the list under
//   the name (or in the new file that replaced it, as decided), or it holds
//   exactly the new bytes; anything else stays, is named in the message, and
//   is offered back by the next start. Not closed without the other writer's
//   help: a write between the last look and the swap that keeps the size and
//   sets the times back; writes through a handle held open on the old file
//   once it has no name; a rename over a working name between the gate's
//   last look and its removal.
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
//   bytes back, followed by them (TakenBack). A file with a second name is
//   so written, with WriteWay::decidedOn, under a write lease (see
//   WriteLease): no other program has it open meanwhile, and one that opens
//   it, to read or to write, waits, and finds the old bytes put back; once
//   it is done with the file, its bytes are looked at: changed, nothing is
//   written (ChangedSince); unchanged (it only read them), the write goes on.
//   Where no lease is granted (see UnleasedWrite), nothing of it is cut or
//   written over: the new version goes beside it as a new file under its
//   working name, which the message names (Failed), in place of the one an
//   earlier such write kept there, through the gate; unless the caller
//   agreed to write it in place without a lease, as an only name is: looked
//   at right before it is cut, the old bytes put back on a difference.
//   A wait for another program to be done with it keeps the windows drawn
//   where the way says how (WriteWay::whileWaiting).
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

// Whether every entry of `leftover` stands in `standing`, both the bytes of
// a file (what an entry is, the caller knows; see WriteWay::entriesStandIn).
using EntriesStandIn = std::function<bool(const QByteArray &leftover, const QByteArray &standing)>;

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

// A write in place of a file with a second name that could not be held for
// the program alone (no write lease was granted): told why, so that the
// caller may ask the user whether to write it in place all the same.
struct UnleasedWrite {
    // Set by the caller, once the user agreed: written in place without a
    // lease, as a file with one name is (looked at right before it is cut,
    // its old bytes put back where another writer changed it meanwhile).
    bool agreed = false;
    // Set by the write where it was not written for want of a lease: the
    // system's reason (EACCES or EPERM: the user is not its owner, EINVAL:
    // its file system grants none, EAGAIN: another program holds it open).
    int refusal = 0;
    // The new version kept beside it then (its working name), if any.
    QByteArray keptBeside;
};

// Why no lease could be had, in the user's words ("only its owner, …, can
// keep …"), for a message or a question.
QString whyNotHeldAlone(int refusal);

// Called over and over while a write waits for another program to be done
// with a file (to close it): what it waits for, in the user's words, and how
// long it has waited so far. It returns within a few milliseconds; the
// windows may draw meanwhile, but nothing the user does may run.
using WaitingCall = std::function<void(const QString &waitingFor, std::chrono::milliseconds waited)>;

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
    // What a list's entries are, for what a write leaves under a working
    // name (see removeLeftover): unset, only the same bytes count.
    EntriesStandIn entriesStandIn;
    // Where given, with TakenBack: the bytes of the version that took the
    // name back from the new bytes (another program's), as they stood right
    // after (empty where they could not be read); another program may have
    // read the new bytes in that moment and built its next version on them.
    QByteArray *takenBackOver = nullptr;
    // Where given, for a file with a second name written in place: whether
    // the user agreed to write it without a lease, and why none was had.
    UnleasedWrite *unleased = nullptr;
    // Where given, called while the write waits for another program (see
    // WaitingCall); unset, it only waits.
    WaitingCall whileWaiting;
    // Where given, gets the working name of each file the write left beside
    // the file, kept (see removeLeftover), which its message names: another
    // program's version of the moment its new bytes stood in its place, the
    // list moved aside, the new version of a list that could not be held.
    QList<QByteArray> *kept = nullptr;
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
// with why in *reason: then nothing of it stays (it goes, not through the
// gate, as it holds only the bytes given, but only while the name still
// names it: another program's file renamed over it meanwhile stays).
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

// Whether the file open as `handle`, found under the working name
// `workingName`, is a new version a write kept beside its list where the
// list could not be written in place (see UnleasedWrite): it bears a mark of
// its own, never the unnamed one.
bool isKeptBesideFile(int handle, const QByteArray &workingName);

// Writes all the bytes at the start of an open file.
bool writeFully(int handle, const QByteArray &bytes, QString *reason);

// What a writer knows a file it leaves under a working name may hold and
// still go, while the window that wrote still holds the same text (never at
// a start): exactly the new bytes it wrote (`bytes`; any start of them
// where `orPart`, a new file never named whose filling stopped), or what a
// decision to replace was made on (`decidedOn`, given only once the new
// file replaced it). `known`: a look at which it was known to hold one of
// these, which tells for the file as long as it is that file (device and
// number), with that size and that last write.
struct OwnContent {
    const QByteArray *bytes = nullptr;
    bool orPart = false;
    const FileStamp *decidedOn = nullptr;
    const struct stat *known = nullptr;
};

// What the gate did with a leftover.
enum class LeftoverFate {
    Removed,   // every entry of it stands in the list (or it held the program's own)
    Kept,      // it holds lines that stand nowhere else, or could not be read: to be offered
    LeftAlone, // no save's leftover (more than one name, not an ordinary file of the user's,
               // a writer holds it, gone): neither removed nor offered
};

// The one gate of every removal of a working file, a list moved aside, or
// another leftover of a write: `name` in `folder` is read (or known by
// `own.known`) and removed only where every entry of it stands in the list
// `listName` beside it (`entriesStandIn`; unset: only the same bytes), or it
// holds exactly what `own` allows; and only while it is still the file that
// was read, unchanged (device, number, size, times), and, with `takeLock`,
// no writer holds its lock (see removeWorkingFileUnlessHeld). Anything else
// stays. A file with more than one name is no save's leftover.
LeftoverFate removeLeftover(int folder, const QByteArray &name, const QByteArray &listName,
                            const EntriesStandIn &entriesStandIn, const OwnContent &own = {}, bool takeLock = true);

} // namespace hoardlin
