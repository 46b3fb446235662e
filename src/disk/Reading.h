#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "disk/FileStamp.h"
#include "disk/Folder.h"
#include "disk/PathWalk.h"

// Reading a file: nothing is read before it is known. What stands under a
// name is held without following a link by a handle that opens nothing (no
// pipe waited on, no device started), looked at, and only then opened,
// through that hold (see openHeld); every read of the program, the everyday
// read of a list as the start's read-back of what a write left, goes so.
namespace hoardlin {

// Opens `name` in `folder` to be read, only once what stands there is
// known: `fits` is asked of it as held (with -1 for a handle), then of the
// open file (with its handle). In *info, what it was when opened. An empty
// handle where it is no such file.
FileHandle openKnownFile(int folder, const QByteArray &name,
                         const std::function<bool(const struct stat &info, int handle)> &fits, struct stat *info);

// Reads a file that a walk found, as long as it is an ordinary file no
// larger than kLargestFileRead: its bytes, and the file held in *file.
// Nothing, with why in *reason, otherwise.
std::optional<QByteArray> readWalked(const WalkedPath &walked, HeldFile *file, QString *reason);

// What the ordinary file `name` in `folder` holds, opened as openKnownFile
// does (no link followed, no pipe opened) and read as readAll does (no
// larger than kLargestFileRead); nothing otherwise.
std::optional<QByteArray> readOrdinaryFileAt(int folder, const QByteArray &name);

// The everyday read: walks the path (see walkPath) and reads the file as
// readWalked does. Nothing, with "The file could not be read:", the path and
// why in *error; the stamp of what was read in *stamp.
std::optional<QByteArray> readFile(const QString &path, QString *error = nullptr, FileStamp *stamp = nullptr);

// Where the path is a link to nothing (its target on a drive not mounted,
// say): why it cannot be reached.
std::optional<QString> missingTargetReason(const QString &path);

// Reads everything from the start of an open file, as long as it is no
// larger than kLargestFileRead; memory that runs out fails the read.
bool readAll(int handle, QByteArray &bytes, QString *reason);

// "<what>\n<path>\n<reason>", the shape of every file message.
QString describe(const QString &what, const QString &path, const QString &reason);

// Why a file of this size is neither read nor written over.
QString tooLargeReason(qint64 size);

// Why a file of this size, which would have to be written in place, is not
// written over.
QString tooLargeToWriteInPlaceReason(qint64 size);

inline const QString kNoMemoryReason = QStringLiteral("There is not enough memory to read it.");

} // namespace hoardlin
