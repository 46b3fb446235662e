#pragma once

#include <cerrno>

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

} // namespace hoardlin::fileio
