#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "collection/CollectionFile.h"
#include "collection/ListRecord.h"

namespace hoardlin {

// The rule for writing what a view shows over its list (a page's list, its
// notes, the amiibo list): no line that stands in the file is replaced
// unless the user said so, knowing it.

// A list as it stands, to tell the user and to decide on: its text where it
// can be read, what it holds (nothing where it cannot be read), and whether
// nothing stands under its name.
struct ListNow {
    std::optional<QString> text;
    ListSeen seen;
    bool missing = false;
};
ListNow ListAsItStands(const QString &path);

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

// Why what is shown holds text that its file does not.
enum class TypedText {
    NotSaved,             // typed since the file was shown or written
    NotSavedFileChanged,  // that, and another program has changed the file since
    TypedWhileUnreadable, // the file could not be read when it was to be shown, and can be now
};

// What the user wants done with text typed and not saved, before an add.
enum class AddOverTypedText {
    SaveWithIt, // write what is shown, the new entry with it
    DropIt,     // add to the file as it is; what is shown goes
    Nothing,    // neither: what is shown stays, nothing is added
};

// Adds to a list that a view shows (as `viewShown`; the list as the window
// holds it as `listHeld`). Where the view holds text that the list does not
// (`typed`; `typedWhileUnreadable`: it was typed while the list could not
// be read), `ask` is asked what to do with it, told why. Unless what is
// shown is saved with the new entry, `takeOtherWritersLines` takes the
// lines another writer put into the list since it was held first (false:
// it could not, and nothing is written). `write` then writes, given the
// choice and the list as the decision was made on it; where the list
// changed since (a question may have stood meanwhile), the decision is
// made again on the list as it is now.
SaveOutcome AddToShown(const QString &path, const FileStamp &listHeld, FileStamp &viewShown, bool typed,
                       bool typedWhileUnreadable, const std::function<AddOverTypedText(TypedText why)> &ask,
                       const std::function<bool()> &takeOtherWritersLines,
                       const std::function<WriteOver(AddOverTypedText choice,
                                                     const std::optional<FileStamp> &decidedOn)> &write);

} // namespace hoardlin
