// Add To Collection, Save Changes and the window load on a page of 32,735
// lines, in the real console window, shown and laid out as a user has it.
// Each operation is timed from the click until the window has handled every
// event it caused and painted; beside them stands the floor: what the same
// lines cost the disk and the sort alone, and for the page, what showing the
// same text in a plain view costs. The window load also runs with a
// list just under the largest file the program reads, with its peak memory.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <malloc.h>

#include "Bench.h"
#include "collection/CollectionFile.h"
#include "ListFixtures.h"
#include "collection/HiddenSortedList.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "frame/PlatformWindow.h"
#include "platform/DataFolder.h"

using namespace hoardlin;

namespace {

// Lets the window handle what the operation queued (layout, paint) and
// paints the view now, as the screen would show it.
void settle(QWidget *window, QAbstractScrollArea *view)
{
    QCoreApplication::processEvents();
    if (view)
        view->viewport()->repaint();
    window->repaint();
    QCoreApplication::processEvents();
}

// Resident memory of this process in MiB: now (VmRSS) or at its peak (VmHWM).
double residentMiB(const QByteArray &field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Brings the peak resident memory (VmHWM) down to the present (Linux).
bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

void benchPages()
{
    // As many lines as a list holds, but for room for the adds below (a
    // list of more than kMostEntries is never written).
    constexpr int kLines = int(kMostEntries) - 32;
    static_assert(kLines == 32735, "the names below give the count");
    QString error;
    if (!ensureDataFiles(requiredDataFiles(), &error)) {
        std::printf("pages: %s\n", qPrintable(error));
        return;
    }
    const bench::ProgramDoubles doubles;

    const QString nesPath = dataFilePath(QStringLiteral("NES.txt"));
    // The console window from its making until it has painted, NES in front.
    const auto timedLoad = [&](const char *name) {
        bench::report(name, 3, [&] {
            PlatformWindow window(WindowKind::Consoles);
            window.show();
            window.tabs()->setCurrentIndex(1);
            QCoreApplication::processEvents();
            window.load();
            settle(&window, window.windowPages()->page(QStringLiteral("NES"))->collectionView());
        });
    };
    // A list just under the read bound (distinct rows, one byte a character,
    // each with its CR LF), loaded first, while the process holds little
    // else. Its peak is the highest resident memory of the process in those
    // loads (the peak is reset just before them): what it held before, given
    // beside it, and what the loads added.
    {
        qsizetype lines = 0;
        {
            QStringList rows = bench::realisticRows(int(kLargestFileRead / 55));
            qint64 bytes = 0;
            while (lines < rows.size() && bytes + rows[lines].size() + 2 <= kLargestFileRead)
                bytes += rows[lines++].size() + 2;
            rows.resize(lines);
            WriteCollectionLines(nesPath, rows);
        }
        const QByteArray name = QStringLiteral("window load, %1 NES lines, %2 bytes (shown)")
                                    .arg(lines)
                                    .arg(QFileInfo(nesPath).size())
                                    .toUtf8();
        // What the process freed goes back to the system before those loads
        // (so that "before" is what it holds) and after them (so that no
        // later line runs on their leftovers).
        ::malloc_trim(0);
        const double before = residentMiB();
        const bool peakReset = resetPeakResident();
        timedLoad(name.constData());
        if (peakReset) {
            const QString peak = QStringLiteral("peak resident in those loads (%1 MiB before)").arg(before, 0, 'f', 1);
            std::printf("%-58s %10.1f MiB\n", qPrintable(peak), residentMiB("VmHWM:"));
        }
        ::malloc_trim(0);
    }

    WriteCollectionLines(nesPath, bench::realisticRows(kLines));

    // The floor works on a file of its own beside the list, with the same
    // lines, so that the window never finds its list written by another
    // program between the rounds below.
    const QString floorPath = dataFilePath(QStringLiteral("floor.txt"));
    WriteCollectionLines(floorPath, *ReadCollectionLines(nesPath));
    const auto floorWork = [&] {
        const auto lines = ReadCollectionLines(floorPath);
        HiddenSortedList list;
        list.insertAll(*lines);
        WriteCollectionLines(floorPath, list.items());
        (void)ReadCollectionText(floorPath);
    };
    // Timed on the list in its sorted order, as every load, add and save
    // below finds it on the disk: the first sort of the scrambled rows, many
    // times the work of one over sorted lines, is no part of the floor.
    floorWork();
    WriteCollectionLines(nesPath, *ReadCollectionLines(floorPath));
    bench::report("floor: read + sort + write + read back, 32,735 lines", 5, floorWork);

    // The least that shows the same lines: the file read and its text put
    // into a plain view of the page's view's size, shown until painted (and
    // gone again, as the window of the loads below). The large page's share
    // of the window load stands beside this floor.
    const QSize viewSize = [] {
        PlatformWindow window(WindowKind::Consoles);
        return window.windowPages()->page(QStringLiteral("NES"))->collectionView()->size();
    }();
    bench::report("page floor: read + shown in a plain view, 32,735 lines", 5, [&] {
        QTextEdit view;
        view.resize(viewSize);
        view.show();
        view.setPlainText(*ReadCollectionText(nesPath));
        settle(&view, &view);
    });

    // The window load with and without the large list; the difference is the
    // large page's share of the load.
    {
        const QString saved = *ReadCollectionText(nesPath);
        WriteCollectionText(nesPath, QString());
        timedLoad("window load, all pages empty (shown)");
        WriteCollectionText(nesPath, saved);
    }
    timedLoad("window load, NES page of 32,735 lines (shown)");

    PlatformWindow window(WindowKind::Consoles);
    window.show();
    window.tabs()->setCurrentIndex(1);
    window.load();
    PlatformPage *nes = window.windowPages()->page(QStringLiteral("NES"));
    QPlainTextEdit *view = nes->collectionView();
    settle(&window, view);

    int n = 0;
    const auto add = [&] {
        nes->catalogueCombo()->setEditText(QStringLiteral("\u2022 Added game %1 | Company | 1990").arg(n++));
        QTest::mouseClick(nes->addButton(), Qt::LeftButton);
        settle(&window, view);
    };
    const auto save = [&] {
        QTest::mouseClick(nes->saveListButton(), Qt::LeftButton);
        settle(&window, view);
    };
    bench::report("Add To Collection, 32,735 lines (shown)", 5, add);
    bench::report("Save Changes, 32,735 lines (shown)", 5, save);
    // One timing of an operation and one of the floor are each at the mercy
    // of what else the machine does in that moment: the floor, an add, the
    // floor, a save, round after round, each operation set against the
    // floor timed right before it, and the ratios' median told with the
    // quartiles around it.
    bench::reportInterleaved(21, floorWork, {{"Add To Collection", add}, {"Save Changes", save}});
    std::printf("%-58s %10lld lines\n", "NES page after the runs", qint64(nes->sortedList().count()));

    // Every list at 32,735 lines, both windows loaded and shown.
    const QStringList rows = bench::realisticRows(kLines);
    for (const PageSpec *spec : pagesOf(WindowKind::Consoles) + pagesOf(WindowKind::Handhelds))
        WriteCollectionLines(dataFilePath(spec->code + QStringLiteral(".txt")), rows);
    PlatformWindow handhelds(WindowKind::Handhelds);
    handhelds.show();
    handhelds.load();
    window.load();
    settle(&handhelds, nullptr);
    settle(&window, view);
    std::printf("%-58s %10.1f MiB\n", "resident memory, fourteen lists of 32,735 lines", residentMiB());
}
