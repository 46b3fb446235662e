#pragma once

#include <QByteArray>
#include <QString>

#include "collection/CollectionFile.h"

// The whole-file write behind every public writer of CollectionFile.h, for
// the recovery at the start, which puts a copy back without making another.
// Not for use outside the collection layer.
namespace hoardlin::fileio {

// Whether the old bytes go to a copy before a write in place.
enum class OldBytes { Copied, NotCopied };

// Whether a file above kLargestFileRead is refused (the program's own files)
// or replaced all the same where it can be replaced whole (a file the user
// chose to write over).
enum class OldSize { Bounded, Any };

// The permission bits a file that is not there yet is made with; kUmaskMode:
// those the umask leaves of 0666.
inline constexpr int kUmaskMode = -1;

// See WriteCollectionLines. A file that is not there yet is made with
// `newFileMode`, given before it holds a byte.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error, FileStamp *written,
                OldBytes keep = OldBytes::Copied, OldSize oldSize = OldSize::Bounded, int newFileMode = kUmaskMode);

} // namespace hoardlin::fileio
