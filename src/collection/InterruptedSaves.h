#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include "collection/ListRecord.h"
#include "collection/SafetyCopies.h"

namespace hoardlin {

// What the start does with what writes left behind: the copies of old bytes
// of writes in place that did not end (see SafetyCopies.h), and the new
// files of writes cut off before they took their file's place (see
// workingNameOf).

// A copy of a file's old bytes left by a write in place that did not end
// (the program was killed, the machine went off): `copy` holds what `file`
// held before that write began; it was made at `made` and holds `bytes`.
// `wrote` identifies what the write was putting in the file (empty for a copy
// whose name does not tell); `owner` is the user whose write it was.
struct InterruptedSave {
    QString file;
    QString copy;
    QDateTime made;
    QByteArray bytes;
    QString wrote;
    uid_t owner = 0;
    // What the copy is: a write in place's copy of old bytes, or what a
    // write left under its working name, kept as a copy (see
    // RemoveUnfinishedSaves).
    CopyKind kind = CopyKind::OldBytes;
    // The folder it was found in, held open, and its name there.
    std::shared_ptr<const CopyPlace> place;
    QString copyName;
    // The folder of the file, held open since the search walked to it, and
    // the file's name there.
    std::shared_ptr<const HeldFolder> folder;
    QByteArray fileName;
    // What the file was when the copy was first offered (see
    // FindInterruptedSaves); nothing where that is not known.
    ListSeen firstOffered;
    // Where a later copy of the file stood beside it then, its bytes: a Yes
    // to that copy puts the file so.
    QList<ListSeen> laterOffered;
    // Where that is kept for a copy of another user's, or was kept by an
    // earlier version: the state folder's "offered" folder, held, and the
    // name there (empty where it could not be kept). A copy of the user's
    // own has it beside it, in `place`.
    std::shared_ptr<const HeldFolder> records;
    QByteArray recordName;
};

// The copies such writes left for the given files of a folder (names as
// they stand in it): beside them, beside the file that one which is a link
// names (followed as the writer follows it, see walkTarget; there a copy is
// named after that file), or in the state folder where the folder took no
// copy; by file, then the latest first. The folder is walked once
// (see walkFolder: links and ".." resolved as the system resolves them) and
// held: every file is looked at, read, synced and written through it. Only
// ordinary files of the running user with one name, no larger than kLargestFileRead,
// count, and beside a file that the user may write, in a folder others may
// write in, the copies of other users that SharedCopiesRule trusts: their
// type, owner and size (and for those of others, group, mode and names) are
// looked at before they are opened, through a handle that follows no link
// and waits on no pipe, and again once open (for those of others, with their
// access list) before a byte is read; anything else under a copy's name is
// left alone. What needs no question is removed on the way: a working file
// of a copy that was never finished (the file was not touched yet); once
// the file is on the disk, a copy that holds what its file holds now, and
// one whose write ended (the file holds all that it was writing); a copy
// that a later copy of the same file settles (it holds the same bytes, or
// all that the earlier write was putting in the file); and a copy whose
// bytes are known to have stood in its file.
//
// The first start that finds a copy notes on the file (an extended
// attribute, "user.hoardlin.cut-off." and a tag of the copy, which a write in
// place keeps and the program's own replacement passes on) the file as that
// start saw it: as the copy's save left it, or where a later copy of the file
// stands beside it, as that copy holds it (a Yes to that copy puts it back
// so), with that copy's name. A put-back notes the file as it put it back,
// and that it is under way until it ends (cut off, it leaves the copy to be
// asked about again); a copy that could not be removed after a put-back or a
// No is noted as answered. A copy goes without a question, whatever its file
// holds since, only once its bytes are known to have stood in the file (put
// back, or seen there) or it was answered; one that no one has decided about
// stays, however often the file is written since, and is asked about again
// (see WrittenSinceCutOff). A copy of another user that the user may not
// remove (only those who may write in its folder can) stays, without a
// question, until the start of one who may. Where the file keeps no such
// note (a file system without extended attributes), only what the copy and
// its file hold tell.
//
// The first start that finds a copy also records what the file held then
// (see ListRecord.h), or that it was not there or could not be read: for a
// copy of the user's own, beside the copy (".offered-" and a digest of the
// copy's name), written and read as the program's own files are (never
// through a link) and removed with the copy; for a copy of another user's,
// in the user's state folder ("offered/", one file a copy, named by a
// digest of the copy's place and name), where earlier versions kept every
// record (such a record of the user's own copy is still read, and moved
// beside the copy). That record stays with the copy, not with the file, so
// a file replaced by a rename (an editor, a sync tool), moved away and made
// again, or written by any program, is seen as written since (see
// WrittenSinceCutOff), wherever its note went. Where the record is gone, the
// question about the copy still names the lines the copy lacks.
QList<InterruptedSave> FindInterruptedSaves(const QString &folder, const QStringList &fileNames);
// The same in a folder held (see OpenedCopyPlace).
QList<InterruptedSave> FindInterruptedSaves(const std::shared_ptr<const CopyPlace> &files,
                                            const QStringList &fileNames);

// Looks at the copy's file as it is now (another copy of it may have been
// put back since the copies were found). Where the copy needs no question any
// more, as FindInterruptedSaves tells it, the copy is removed and false
// returned. Otherwise (also where the file could not be put on the disk
// first) *fileNow gets what the file holds, or nothing where it cannot be
// read.
bool StillInterrupted(const InterruptedSave &save, std::optional<QByteArray> *fileNow = nullptr);

// Whether the copy will still need a question, as StillInterrupted would
// tell it, while its file holds `fileNow` (nothing: it cannot be read): a
// copy that the file settles needs one where the file cannot be put on the
// disk. Removes nothing.
bool StillToBeAsked(const InterruptedSave &save, const std::optional<QByteArray> &fileNow);

// Whether the file, which holds `fileNow`, was written (by the program or
// any other) since the copy's save was cut off: as the note the first start
// made of it tells, or as the record of what it held when the copy was first
// offered tells (what was not known then counts as written since). A file
// that holds nothing holds no lines to lose.
bool WrittenSinceCutOff(const InterruptedSave &save, const std::optional<QByteArray> &fileNow);

// What the file was as the user is asked about the copy, to decide on: what
// it holds (`fileNow`, as StillInterrupted gave it), that it is not there, or
// nothing where it cannot be read.
ListSeen SeenWhenAsked(const InterruptedSave &save, const std::optional<QByteArray> &fileNow);

// Puts a copy's bytes back in its file, without making a copy of what the
// file holds now (the copy itself stays, as the safety net, until
// DiscardInterruptedSave removes it once this is Written), only where the file
// still is what the user was shown when asked (`asked`, see SeenWhenAsked),
// compared at the instant the copy's bytes take its place (see
// WriteWay::decidedOn); a file that could not be read when asked (nothing)
// only while it still cannot be. Where it is anything else now, nothing is
// written: ChangedSince, with what it holds now in *fileNow.
WriteOver PutBackAsAsked(const InterruptedSave &save, const ListSeen &asked, std::optional<QByteArray> *fileNow,
                         QString *error = nullptr);

// The lines of the copy's file, which holds `fileNow`, with those of the
// copy that it lacks (counted as entries) added, all in the order the
// program keeps a list in (see HiddenSortedList): every line of both.
QStringList LinesOfBoth(const InterruptedSave &save, const QByteArray &fileNow);

// The lines that copies of one file hold and the file, which holds
// `fileNow`, lacks: each as often as the copy that holds it most often
// holds it, less as often as the file holds it (counted as entries), in the
// order the copies hold them, the latest copy first.
QStringList LinesLackedByFile(const QList<InterruptedSave> &saves, const QByteArray &fileNow);

// The lines of the file, which holds `fileNow`, with LinesLackedByFile of
// its copies added, all in the order the program keeps a list in: every
// line of each.
QStringList LinesOfAll(const QList<InterruptedSave> &saves, const QByteArray &fileNow);

// Writes LinesOfBoth over the copy's file (`*fileNow`, as the user was shown
// it) as the program writes a list (where it is written in place, a copy of
// its old bytes first), only where the file still is what the user was shown
// when asked (`asked`, see SeenWhenAsked), compared at the instant the new
// bytes take its place (see WriteWay::decidedOn). Where it is anything else
// now, nothing is written: ChangedSince, with what it holds now in
// *fileNow. Both together past what the program reads of a list (see
// PastTheReadBound) are not written: Failed, with why in *error. The copy
// stays until DiscardInterruptedSave removes it once this is Written.
WriteOver KeepBothAsAsked(const InterruptedSave &save, const ListSeen &asked, std::optional<QByteArray> *fileNow,
                          QString *error = nullptr);

// KeepBothAsAsked for all the copies of one file at once (the latest
// first): LinesOfAll is written over the file as the user was shown it.
// The copies stay until DiscardInterruptedSave removes each once this is
// Written.
WriteOver KeepAllAsAsked(const QList<InterruptedSave> &saves, const ListSeen &asked,
                         std::optional<QByteArray> *fileNow, QString *error = nullptr);

// Removes a copy, leaving its file as it is, once the file's data and name
// are on the disk; where they cannot be put there, the copy stays. A copy
// that cannot be removed (another user's, in a folder the user may not
// delete files in) is noted on its file as answered, so that no later start
// asks about it (see NoLongerAsked).
bool DiscardInterruptedSave(const InterruptedSave &save, QString *error = nullptr);

// Whether no later start asks about a copy that still stands: its file
// notes it as answered.
bool NoLongerAsked(const InterruptedSave &save);

// Clears up in the folder what writes cut off left under working names (see
// workingNameOf): of `otherFiles` (the program's own), every working file of
// the user's own that no writer holds; of the given files (lists), and,
// for a file that is a link, beside the file it names (followed as the
// writer follows it, from the folder walked once and held), only through
// the writer's gate (see removeLeftover): a working file goes only where
// every entry of it stands in its list, whatever it is (a write's new file
// that never took its name, see isUnnamedNewFile, a list moved aside or
// swapped out, another program's file a swap back put there); anything
// else takes a copy's name where it stands, beside the list's name or
// beside the file its link names (see KeepAsCopy), and FindInterruptedSaves
// offers it back, naming what the list lacks. A file with more than one name, a link,
// a pipe, another user's file or a name of another shape stays as it is.
// Where a list's name (or the name its link leads to) holds nothing or an
// empty list after a kill while the list stood aside, the one working file
// of it that is no write's new file takes its name back first.
//
// Returns the paths of the files it kept as copies that FindInterruptedSaves
// cannot offer back (larger than kLargestFileRead, or not readable), for the
// start to name: found again later, under a copy's name, they are named no
// more.
QStringList RemoveUnfinishedSaves(const QString &folder, const QStringList &fileNames,
                                  const QStringList &otherFiles = {});

} // namespace hoardlin
