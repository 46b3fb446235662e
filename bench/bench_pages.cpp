// Add To Collection and Save Changes end to end (file, list, view, colouring)
// on a page of 32,767 lines.
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include "Bench.h"
#include "collection/CollectionFile.h"
#include "collection/PageSpec.h"
#include "collection/PlatformPage.h"
#include "collection/WindowPages.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"

using namespace hoardlin;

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
    setMessageBox(&boxes);
    setSoundPlayer(&sound);
    WriteCollectionLines(dataFilePath(QStringLiteral("NES.txt")), bench::realisticRows(kLines));

    QWidget window;
    WindowPages *pages = nullptr;
    bench::report("window load, NES page of 32,767 lines (7 pages)", 3, [&] {
        delete pages;
        pages = new WindowPages(WindowKind::Consoles, &window);
        pages->load();
    });
    PlatformPage *nes = pages->page(QStringLiteral("NES"));

    int n = 0;
    bench::report("Add To Collection, 32,767 lines", 5, [&] {
        nes->catalogueCombo()->setEditText(QStringLiteral("\u2022 Added game %1 | Company | 1990").arg(n++));
        QTest::mouseClick(nes->addButton(), Qt::LeftButton);
    });
    bench::report("Save Changes, 32,767 lines", 5, [&] {
        QTest::mouseClick(nes->saveListButton(), Qt::LeftButton);
    });
    std::printf("%-58s %10lld lines\n", "NES page after the runs", qint64(nes->sortedList().count()));
    delete pages;
    setMessageBox(nullptr);
    setSoundPlayer(nullptr);
}
