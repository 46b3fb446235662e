#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "collection/CollectionFile.h"

namespace hoardlin {

// The rule for writing what a view shows over its list (a page's list, its
// notes, the amiibo list): no line that stands in the file is replaced
// unless the user said so, knowing it.

// How a save over a list went.
enum class SaveOutcome {
    Written,  // the list holds what the view shows
    Failed,   // nothing was written; the write says why
    Declined, // the user chose not to write over the list as it is now
};

// Saves what a view shows over its list, which the view showed as `shown`.
// Where another writer has put lines into the list since (see
// ChangedSince), `askToWriteOver` is asked (true: write over it); a Yes is
// for the list as it stood when asked, so `shown` takes that, and the list
// is looked at again right before `write` writes it (given what the
// decision was made on, see WriteCollectionLinesOver): a change made
// meanwhile, while the question stood too, is asked about again. A list
// only touched since takes its new times into `shown`.
SaveOutcome SaveOverShown(const QString &path, FileStamp &shown, const std::function<bool()> &askToWriteOver,
                          const std::function<WriteOver(const std::optional<FileStamp> &decidedOn)> &write);

} // namespace hoardlin
