#include "pages/ListInView.h"

#include "collection/CollectionFile.h"
#include "pages/CollectionView.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

// A change the user declined says nothing, unless lines another program
// dropped were kept aside (see ShownList::Change::keptIn): then its words,
// which name them, are shown. A change that failed or was written is told
// by its window, these words with it.
void tellKeptOnDecline(const ShownList::Change &change)
{
    if (change.outcome == SaveOutcome::Declined && !change.error.isEmpty())
        messageBox().show(change.error, kStyleExclamation, kAppTitle);
}

} // namespace

ShownList::Change AddToListInView(const ListInView &place, const QString &line, const ShownList::ViewNow &view,
                                  const QString &newEntry)
{
    const QStringList entries = SplitCollectionLines(asStored(line) + QLatin1String("\r\n"));
    bool showFile = false;
    const ShownList::Change change = place.list.add(entries, view, [&](TypedText why, const Asked &asked) {
        return askBeforeAddOverTypedText(
            place.fileName, newEntry, why, asked, [&] { showFile = true; }, place.setAside);
    });
    if (showFile)
        place.showFile();
    tellKeptOnDecline(change);
    return change;
}

ShownList::Change SaveListInView(const ListInView &place, const ShownList::ViewNow &view)
{
    bool showFile = false;
    const ShownList::Change change = place.list.save(view, [&](SaveOver why, const Asked &asked) {
        return askBeforeSaveOver(place.fileName, why, asked, [&] { showFile = true; }, place.setAside);
    });
    if (showFile)
        place.showFile();
    tellKeptOnDecline(change);
    return change;
}

} // namespace hoardlin
