// Collection files and colouring at the largest size the original could hold
// (32,767 lines).
#include <QTemporaryDir>
#include <QTextEdit>

#include "Bench.h"
#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/HighlightWord.h"

using namespace hoardlin;

void benchFoundation()
{
    constexpr int kLines = 32767;
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QStringList rows = bench::realisticRows(kLines);
    WriteCollectionLines(path, rows);

    bench::report("read + sort + write + read back, 32,767 lines", 5, [&] {
        const auto lines = ReadCollectionLines(path);
        HiddenSortedList list;
        list.insertAll(*lines);
        WriteCollectionLines(path, list.items());
        (void)ReadCollectionText(path);
    });

    HiddenSortedList list;
    list.insertAll(rows);
    bench::report("one sorted insert into 32,767 lines", 50,
                  [&] { list.insert(QStringLiteral("\u2022 Middle Game | Co | 1990 | Cart Only")); });

    const QString text = *ReadCollectionText(path);
    QTextEdit view;
    bench::report("fill view + six HighlightWord calls, 32,767 lines", 3, [&] {
        view.setPlainText(text);
        const struct {
            const char *word;
            std::optional<QColor> colour;
        } words[] = {{"Cart Only", kWordRed}, {"Cart & Manual", kWordBlue}, {"Cart & Box", kWordYellow},
                     {"Complete", kWordGreen}, {"|", std::nullopt},        {"Sealed", kWordOrange}};
        for (const auto &w : words) {
            int start = 0;
            HighlightWord(&view, QString::fromLatin1(w.word), start, w.colour);
        }
    });
}
