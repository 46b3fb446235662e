#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "collection/CollectionFile.h"

namespace hoardlin {

// Copies of a file's old bytes, made before the file is written in place
// (see WriteCollectionLines), and what the next start does with those that a
// write left behind.

// A copy of a file's old bytes left by a write in place that did not end
// (the program was killed, the machine went off): `copy` holds what `file`
// held before that write began; it was made at `made` and holds `bytes`.
struct InterruptedSave {
    QString file;
    QString copy;
    QDateTime made;
    QByteArray bytes;
};

// The copies such writes left for the given files of a folder (names as
// they stand in it): beside them, or in the state folder where the folder
// took no copy; by file, then oldest first. Only ordinary files of the
// running user count; a link, a pipe or anything else under a copy's name is
// left alone and never opened. What needs no question is removed on the
// way: a working file of a copy that was never finished (the file was not
// touched yet), and a copy that holds what its file holds now.
QList<InterruptedSave> FindInterruptedSaves(const QString &folder, const QStringList &fileNames);

// Puts a copy's bytes back in its file (as WriteFileBytes does), without
// making a copy of what the file holds now: the copy itself stays, as the
// safety net, until DiscardInterruptedSave removes it once this returned
// true.
bool PutBackInterruptedSave(const InterruptedSave &save, QString *error = nullptr);

// Removes a copy, leaving its file as it is.
bool DiscardInterruptedSave(const InterruptedSave &save, QString *error = nullptr);

// For the writer: makes a copy of the file's old bytes, whole and on the
// disk under its name (in *copyPath): beside the file where only the user
// may put files in its folder, else in the state folder. False, with the
// reason in *reason, when no such copy could be made.
bool MakeSafetyCopy(const QString &path, const QByteArray &old, QString *copyPath, QString *reason);

// The call that puts a folder's entries on the disk (fsync), which tests
// replace to make it fail; nullptr restores the real one.
void SetFolderSyncCallForTesting(SyncCall call);

} // namespace hoardlin
