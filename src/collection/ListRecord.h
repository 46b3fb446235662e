#pragma once

#include <optional>

#include <QByteArray>

#include "disk/FileStamp.h"

namespace hoardlin {

// What a list was when a decision was made on it (text kept, a copy first
// offered, a view shown): its content (existence, size and digest), or
// nothing where it could not be read then. Kept on the disk, in the
// program's state folder, as one line:
//   "list <size> <digest, first half> <digest, second half>\n" (hex),
//   "list none\n" where there was no file, "list unknown\n" where it could
//   not be read.
using ListSeen = std::optional<FileStamp>;

QByteArray listSeenLine(const ListSeen &seen);

// What such a line tells; nothing for a line of another form.
std::optional<ListSeen> readListSeenLine(const QByteArray &line);

// Whether the list, which holds `now` (nothing: it cannot be read), may hold
// lines that it did not hold as `seen`: its content differs, or either is
// not known. A list that holds nothing now holds no one's lines.
bool listChangedSince(const ListSeen &seen, const ListSeen &now);

// A stamp that no file matches: a view that shows a list as it was when it
// was not known counts as out of step with any file that stands there.
FileStamp unknownListStamp();

} // namespace hoardlin
