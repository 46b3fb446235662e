#pragma once

#include <cerrno>
#include <optional>
#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "collection/CollectionFile.h"

// The system calls behind every read and write of a user's file, which the
// copies of old bytes, the writer and the recovery at the start share. Not
// for use outside the collection layer.
namespace hoardlin::fileio {

// "<what>\n<path>\n<reason>", the shape of every file message.
QString describe(const QString &what, const QString &path, const QString &reason);

// The system's words for an error number.
QString systemError(int code = errno);

// Puts a written file's data on the disk (the call tests may replace).
int syncData(int handle);

// Puts a folder's entries (a name just made, renamed or removed) on the disk
// (the call tests may replace). A file system that cannot sync a folder
// keeps its entries by other means. False with why in *reason.
bool folderSynced(int handle, QString *reason);
bool folderSynced(const QString &folder, QString *reason);

// Reads everything from the start of an open file, as long as it is no
// larger than kLargestFileRead; memory that runs out fails the read.
bool readAll(int handle, QByteArray &bytes, QString *reason);

// Why a file of this size is neither read nor written over.
QString tooLargeReason(qint64 size);

// Why a file of this size, which would have to be written in place, is not
// written over.
QString tooLargeToWriteInPlaceReason(qint64 size);

inline const QString kNoMemoryReason = QStringLiteral("There is not enough memory to read it.");

// Writes all the bytes at the start of an open file.
bool writeFully(int handle, const QByteArray &bytes, QString *reason);

// The file a path names, where a new file is to take its place: each link on
// the way is followed to what it names, as the system follows links where it
// guards shared folders, whether or not this system has that guard on: a
// link in a folder where every user may put files and that keeps them
// apart (the sticky bit, as /tmp) is followed only where it belongs to the
// running user or to the folder's owner. Nothing, with why in *reason,
// where a link may not be followed or leads round in circles. A name that is
// missing ends the path as it stands.
std::optional<QString> followedLinks(const QString &path, QString *reason);

// Gives a new file, made for the running user alone, all that the old file
// (at oldPath, as `old` describes it) has of who may use it: its owner, its
// group, its extended attributes (its access list among them) and then its
// mode, in that order, so that at no moment is it open to anyone the old
// file keeps out. False, with why in *reason, where any of it cannot be
// given (another user's file saved by a user who is not the super-user, a
// group the user is not in, an attribute that cannot be set).
bool takeIdentity(int handle, const QString &oldPath, const struct stat &old, QString *reason);

} // namespace hoardlin::fileio
