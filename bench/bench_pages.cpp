// Add To Collection, Save Changes and the window load on a page of 32,767
// lines, in the real console window, shown and laid out as a user has it.
// Each operation is timed from the click until the window has handled every
// event it caused and painted; beside them stands the floor: what the same
// lines cost the disk and the sort alone.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "Bench.h"
#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "frame/PlatformWindow.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"
#include "platform/UrlOpener.h"

using namespace hoardlin;

namespace {

// Lets the window handle what the operation queued (layout, paint) and
// paints the view now, as the screen would show it.
void settle(QWidget *window, QTextEdit *view)
{
    QCoreApplication::processEvents();
    if (view)
        view->viewport()->repaint();
    window->repaint();
    QCoreApplication::processEvents();
}

// Resident memory of this process in MiB.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

void benchPages()
{
    constexpr int kLines = 32767;
    QString error;
    if (!ensureDataFiles(requiredDataFiles(), &error)) {
        std::printf("pages: %s\n", qPrintable(error));
        return;
    }
    ScriptedMessageBoxService boxes;
    RecordingSoundPlayer sound;
    RecordingUrlOpener opener;
    FixedClock clock(QDateTime(QDate(2017, 3, 5), QTime(13, 30, 15)));
    setMessageBox(&boxes);
    setSoundPlayer(&sound);
    setUrlOpener(&opener);
    setClock(&clock);
    setMediaPlayerMaker([] { return std::make_unique<RecordingMediaPlayer>(); });

    const QString nesPath = dataFilePath(QStringLiteral("NES.txt"));
    WriteCollectionLines(nesPath, bench::realisticRows(kLines));

    bench::report("floor: read + sort + write + read back, 32,767 lines", 5, [&] {
        const auto lines = ReadCollectionLines(nesPath);
        HiddenSortedList list;
        list.insertAll(*lines);
        WriteCollectionLines(nesPath, list.items());
        (void)ReadCollectionText(nesPath);
    });

    // The window load with and without the large list; the difference is the
    // large page's share of the load.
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
    {
        const QString saved = *ReadCollectionText(nesPath);
        WriteCollectionText(nesPath, QString());
        timedLoad("window load, all pages empty (shown)");
        WriteCollectionText(nesPath, saved);
    }
    timedLoad("window load, NES page of 32,767 lines (shown)");

    PlatformWindow window(WindowKind::Consoles);
    window.show();
    window.tabs()->setCurrentIndex(1);
    window.load();
    PlatformPage *nes = window.windowPages()->page(QStringLiteral("NES"));
    QTextEdit *view = nes->collectionView();
    settle(&window, view);

    int n = 0;
    bench::report("Add To Collection, 32,767 lines (shown)", 5, [&] {
        nes->catalogueCombo()->setEditText(QStringLiteral("\u2022 Added game %1 | Company | 1990").arg(n++));
        QTest::mouseClick(nes->addButton(), Qt::LeftButton);
        settle(&window, view);
    });
    bench::report("Save Changes, 32,767 lines (shown)", 5, [&] {
        QTest::mouseClick(nes->saveListButton(), Qt::LeftButton);
        settle(&window, view);
    });
    std::printf("%-58s %10lld lines\n", "NES page after the runs", qint64(nes->sortedList().count()));

    // Every list at 32,767 lines, both windows loaded and shown.
    const QStringList rows = bench::realisticRows(kLines);
    for (const PageSpec *spec : pagesOf(WindowKind::Consoles) + pagesOf(WindowKind::Handhelds))
        WriteCollectionLines(dataFilePath(spec->code + QStringLiteral(".txt")), rows);
    PlatformWindow handhelds(WindowKind::Handhelds);
    handhelds.show();
    handhelds.load();
    window.load();
    settle(&handhelds, nullptr);
    settle(&window, view);
    std::printf("%-58s %10.1f MiB\n", "resident memory, fourteen lists of 32,767 lines", residentMiB());

    setMessageBox(nullptr);
    setSoundPlayer(nullptr);
    setUrlOpener(nullptr);
    setClock(nullptr);
    setMediaPlayerMaker({});
}
