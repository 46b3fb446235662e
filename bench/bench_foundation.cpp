// Collection files and colouring at the largest size the original could hold
// (32,767 lines).
#include <QTemporaryDir>
#include <QPlainTextEdit>

#include "Bench.h"
#include "collection/CollectionFile.h"
#include "ListFixtures.h"
#include "collection/HiddenSortedList.h"
#include "pages/CollectionView.h"
#include "pages/ViewColouring.h"

using namespace hoardlin;

void benchFoundation()
{
    constexpr int kLines = 32767;
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QStringList rows = bench::realisticRows(kLines);
    WriteCollectionLines(path, rows);

    // Each of the five runs writes list.items() back to the same path, so only the first run reads
    // the rows as written above; every later run reads what the run before it wrote.
    bench::report("read + sort + write + read back, 32,767 lines", 5, [&] {
        const auto lines = ReadCollectionLines(path);
        HiddenSortedList list;
        list.insertAll(*lines);
        WriteCollectionLines(path, list.items());
        (void)ReadCollectionText(path);
    });

    // Filled outside the timing, so only the single insert is measured; all 50 runs insert the
    // same row into this one list.
    HiddenSortedList list;
    list.insertAll(rows);
    bench::report("one sorted insert into 32,767 lines", 50,
                  [&] { list.insert(QStringLiteral("\u2022 Middle Game | Co | 1990 | Cart Only")); });

    const QString text = *ReadCollectionText(path);
    StyledTextView view;
    const QStringList words = {"Cart Only", "Cart & Manual", "Cart & Box", "Complete", "|", "Sealed"};
    colourView(&view, words);
    bench::report("fill a list view, 32,767 lines (not shown: none styled)", 3, [&] {
        // Emptying the view first makes each of the three runs fill it from nothing.
        showCollectionText(&view, QString());
        showCollectionText(&view, text);
    });
}
