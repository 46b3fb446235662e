#include "collection/ShownList.h"

namespace hoardlin {

ListNow ListAsItStands(const QString &path)
{
    ListNow now;
    if (!SomethingStandsAt(path)) {
        now.missing = true;
        now.seen = FileStamp();
        return now;
    }
    FileStamp stamp;
    now.text = ReadCollectionText(path, nullptr, &stamp);
    if (now.text)
        now.seen = stamp;
    return now;
}

SaveOutcome SaveOverShown(const QString &path, FileStamp &shown, const std::function<bool()> &askToWriteOver,
                          const std::function<WriteOver(const std::optional<FileStamp> &decidedOn)> &write)
{
    for (;;) {
        std::optional<FileStamp> decidedOn = shown;
        if (ChangedSince(path, shown)) {
            // What the user is asked about: the list as it stands now.
            decidedOn = StampNow(path);
            if (!askToWriteOver())
                return SaveOutcome::Declined;
            // A list that cannot be read now is written over as the user
            // said; the write tells where it cannot be.
            if (decidedOn)
                shown = *decidedOn;
        }
        switch (write(decidedOn)) {
        case WriteOver::Written:
            return SaveOutcome::Written;
        case WriteOver::Failed:
            return SaveOutcome::Failed;
        case WriteOver::ChangedSince:
            break;
        }
    }
}

SaveOutcome AddToShown(const QString &path, const FileStamp &listHeld, FileStamp &viewShown, bool typed,
                       bool typedWhileUnreadable, const std::function<AddOverTypedText(TypedText why)> &ask,
                       const std::function<bool()> &takeOtherWritersLines,
                       const std::function<WriteOver(AddOverTypedText choice,
                                                     const std::optional<FileStamp> &decidedOn)> &write)
{
    for (bool first = true;; first = false) {
        AddOverTypedText choice = AddOverTypedText::DropIt;
        std::optional<FileStamp> decidedOn = listHeld;
        if (typed) {
            const TypedText why = first && typedWhileUnreadable ? TypedText::TypedWhileUnreadable
                : ChangedSince(path, viewShown)                 ? TypedText::NotSavedFileChanged
                                                                : TypedText::NotSaved;
            // What a Yes writes over: the list as it stands when asked, as
            // the view showed it, or as the window holds it (read just now).
            if (why == TypedText::NotSavedFileChanged)
                decidedOn = StampNow(path);
            else if (why == TypedText::NotSaved)
                decidedOn = viewShown;
            choice = ask(why);
            if (choice == AddOverTypedText::Nothing)
                return SaveOutcome::Declined;
        }
        if (choice != AddOverTypedText::SaveWithIt) {
            if (!takeOtherWritersLines())
                return SaveOutcome::Failed;
            decidedOn = listHeld;
        }
        switch (write(choice, decidedOn)) {
        case WriteOver::Written:
            return SaveOutcome::Written;
        case WriteOver::Failed:
            return SaveOutcome::Failed;
        case WriteOver::ChangedSince:
            break;
        }
    }
}

} // namespace hoardlin
