#pragma once

#include <functional>

#include <QString>

#include "collection/CollectionFile.h"
#include "collection/ShownList.h"

namespace hoardlin {

// Before a save over a file that someone else (another program, a sync
// tool) has changed since it was shown here (see SaveOverShown): asks the
// user whether to write over it, to show the file as it now is (`showFile`
// runs) or to do nothing; closing the box does nothing. True when the save
// may go on.
bool askToSaveOverChanged(const QString &fileName, const std::function<void()> &showFile);

// Before a save over a file that could not be read when it was to be shown
// here and can be read now: what is shown is not the file, and may be text
// typed since. Asks the user whether to write it over the file, to show the
// file as it is (`showFile` runs; what is shown goes) or to do nothing (what
// is shown stays); closing the box does nothing. True when the save may go
// on.
bool saveOverFileReadableAgain(const QString &fileName, const std::function<void()> &showFile);

// Before an add into a file while what is shown holds text that the file does
// not: asks whether to save it with the new entry (`newEntry` names it: "the
// new game"), to add the entry to the file as it is (what was typed goes) or
// to do nothing; closing the box does nothing.
AddOverTypedText askBeforeAddOverTypedText(const QString &fileName, const QString &newEntry, TypedText why);

// Before what is shown is shown afresh from its file while it holds text
// typed and not saved: true when the user wants the file shown (what was
// typed goes); Cancel, or closing the box, keeps what is shown.
bool showFileOverTypedText(const QString &fileName);

} // namespace hoardlin
