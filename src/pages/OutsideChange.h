#pragma once

#include <functional>

#include <QString>

#include "collection/CollectionFile.h"

namespace hoardlin {

// Before a save over a file: when someone else (another program, a sync
// tool) has changed it since it was shown (`shown`), asks the user whether
// to write over it, to show the file as it now is (`showFile` runs) or to
// do nothing; closing the box does nothing. True when the save may go on.
// A file only touched since takes its new times into `shown`.
bool saveMayGoOn(const QString &path, FileStamp &shown, const QString &fileName,
                 const std::function<void()> &showFile);

// Before a save over a file that could not be read when it was to be shown
// here and can be read now: what is shown is not the file, and may be text
// typed since. Asks the user whether to write it over the file, to show the
// file as it is (`showFile` runs; what is shown goes) or to do nothing (what
// is shown stays); closing the box does nothing. True when the save may go
// on.
bool saveOverFileReadableAgain(const QString &fileName, const std::function<void()> &showFile);

} // namespace hoardlin
