#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "collection/ListRecord.h"

namespace hoardlin {

// One byte copy between two files of the data folder, by name. A backup has
// exactly its source's owner (where the user may give a file away: root
// may; a user's backup of another user's list is the user's), group (where
// the user is in it; else the group gets no right to it), access list and
// permission bits, from its first moment, whoever's it was before: it is
// made anew under a working name and renamed over the earlier one, or,
// written in place (it has a second name, say), first made no more open
// than its source, or not written. A list that is not there (a restore) is
// made as a first start makes it; one that is there keeps all it is.
struct FileCopy {
    QString from;
    QString to;
    bool backup = false;
    // A text (a page's notes), not a list of entries.
    bool text = false;
};

// The backup files of a name: "NES.txt" gives "NESbackup.txt".
QString backupNameOf(const QString &fileName);

// What Create Backup copies, in order: the list, the notes, then the amiibo
// list of the Wii U or 3DS page. For "Amiibo" the amiibo list alone.
QList<FileCopy> backupCopies(const QString &code);

// Whether Create Backup for `code` would write over a backup: one of its
// backups stands in the folder, or whether one does cannot be told.
bool backupsStand(const QString &folder, const QString &code);

// What Restore Backup may put back, one set per case, in the order the cases
// are looked for. A case holds when its last backup exists; its copies go
// from the backups to the live files.
QList<QList<FileCopy>> restoreCases(const QString &code);

// The copies of one set made as one: every source is read before any target
// is written, and when a target cannot be written the targets written before
// it get back what they held (or go again when they were new). A set is thus
// copied whole or left as it was; only when putting a target back fails too
// do some copies stand (done > 0).
struct CopyRun {
    int done = 0;       // copies that stand
    QString failedFrom; // the copy that failed; empty when every copy was made
    QString failedTo;
    bool readFailed = false; // its source could not be read (else its target not written)
    QString error;
    // Copies that were made, but whose folder could not be put on the disk
    // after them: what the writes said, one after another.
    QString warnings;
    // The copy failed as its target held something else than the decision
    // was made on (see `decidedOn`).
    bool changed = false;
    bool ok() const { return failedFrom.isEmpty(); }
};
// A restore (a copy that is no backup) that would put a list back past the
// read bound (see PastTheReadBound) writes nothing: it fails on that copy.
// The folder is walked once (see walkFolder) and every file is read,
// written, put back and removed through it. A target named in `decidedOn`
// is written only as long as it holds what that stamps, at the instant the
// copy takes its place (see WriteWay::decidedOn; nothing: whatever it
// holds); a target put back holds what the run wrote there until then.
CopyRun copyFiles(const QString &folder, const QList<FileCopy> &copies, const QHash<QString, ListSeen> &decidedOn = {});

// The case a restore takes. A case whose other backups are missing or
// unreadable (a set with a gap) is refused before any live file is touched.
struct RestorePlan {
    enum Kind { NoBackup, Incomplete, Ready };
    Kind kind = NoBackup;
    QList<FileCopy> copies;
    QString unusable; // the backup that is missing or unreadable (Incomplete)
};
RestorePlan planRestore(const QString &folder, const QString &code);

} // namespace hoardlin
