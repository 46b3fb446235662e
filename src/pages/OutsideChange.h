#pragma once

#include <functional>

#include <QString>

#include "collection/CollectionFile.h"
#include "collection/ShownList.h"

namespace hoardlin {

// Keeps what a view shows aside (see TypedTextKeeper::setAside): false, with
// why in *reason, where it could not be kept.
using SetAside = std::function<bool(QString *reason)>;

// Before a save writes what is shown over its file: the file has been
// changed by someone else (another program, a sync tool) since it was shown
// here, or it could not be read when it was to be shown here and can be now
// (what is shown is not the file, and may be text typed since). `asked` is
// the file as it stands now, with the lines a Yes would drop, and how often
// in a row the question comes again. Asks the user whether to write over it,
// to show the file as it is (`showFile` runs; what is shown goes, or, once
// another program keeps changing the file, is set aside first) or to do
// nothing (what is shown stays); closing the box does nothing. True when the
// save may go on.
bool askBeforeSaveOver(const QString &fileName, SaveOver why, const Asked &asked,
                       const std::function<void()> &showFile, const SetAside &setAside);

// Before an add into a file while what is shown holds text that the file does
// not: asks whether to save it with the new entry (`newEntry` names it: "the
// new game"), to add the entry to the file as it is (what was typed goes) or
// to do nothing; closing the box does nothing. `asked` is the file as it
// stands now. Once another program keeps changing the file, the second
// answer sets what is shown aside and shows the file (`showFile`), adding
// nothing.
AddOverTypedText askBeforeAddOverTypedText(const QString &fileName, const QString &newEntry, TypedText why,
                                           const Asked &asked, const std::function<void()> &showFile,
                                           const SetAside &setAside);

// Before what is shown is shown afresh from its file while it holds text
// typed and not saved: true when the user wants the file shown (what was
// typed goes); Cancel, or closing the box, keeps what is shown.
bool showFileOverTypedText(const QString &fileName);

} // namespace hoardlin
