#include "pages/ListInView.h"

#include "collection/CollectionFile.h"
#include "pages/CollectionView.h"

namespace hoardlin {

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
    return change;
}

} // namespace hoardlin
