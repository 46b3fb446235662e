#pragma once

#include <cerrno>

#include <QByteArray>
#include <QString>

#include "collection/CollectionFile.h"

// What the collection file writer and the copies of old bytes share: the
// system calls behind every read and write of a user's file. Not for use
// outside the collection layer.
namespace hoardlin::fileio {

// "<what>\n<path>\n<reason>", the shape of every file message.
QString describe(const QString &what, const QString &path, const QString &reason);

// The system's words for an error number.
QString systemError(int code = errno);

// Puts a written file's data on the disk (the call tests may replace).
int syncData(int handle);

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

// Whether the old bytes go to a copy before a write in place.
enum class OldBytes { Copied, NotCopied };

// Whether a file above kLargestFileRead is refused (the program's own files)
// or replaced all the same where it can be replaced whole (a file the user
// chose to write over).
enum class OldSize { Bounded, Any };

// The whole-file write behind every public writer (see WriteCollectionLines).
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                OldBytes keep = OldBytes::Copied, OldSize oldSize = OldSize::Bounded);

} // namespace hoardlin::fileio
