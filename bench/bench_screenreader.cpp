// What a screen reader meets when the focus comes back to a page's game
// combo (Shift+Tab from "Optional information") and goes on (Tab): the
// updates the program sends, and what the reader walks when it reads the
// focused combo: the objects it can reach below the combo and the time the
// program takes to build them the first time (a reader asks for each one
// over its bus, so each object costs it far more than here). The combos of
// the NES, Wii and DS pages hold some 750, 1,200 and 1,700 rows. Run by
// itself: `bash scripts/bench.sh screenreader`.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

#include <cstdio>

#include "Bench.h"
#include "ScreenReaderListening.h"
#include "collection/PageSpec.h"
#include "frame/PlatformWindow.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/DataFolder.h"

using namespace hoardlin;

namespace {

// Every object a reader reaches from `face` down, and each one's name,
// value, role and state read once.
int readTree(QAccessibleInterface *face)
{
    if (!face || !face->isValid())
        return 0;
    (void)face->text(QAccessible::Name);
    (void)face->text(QAccessible::Value);
    (void)face->role();
    (void)face->state();
    int reached = 1;
    for (int i = 0; i < face->childCount(); ++i)
        reached += readTree(face->child(i));
    return reached;
}

void measure(const QString &code)
{
    const PageSpec &spec = *pageSpec(code);
    PlatformWindow window(spec.window);
    window.load();
    PlatformPage *page = window.windowPages()->page(code);
    window.tabs()->setCurrentWidget(page);
    window.show();
    QApplication::setActiveWindow(&window);
    (void)QTest::qWaitForWindowActive(&window);
    QComboBox *combo = page->catalogueCombo();
    page->infoBox()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();

    test::ScreenReaderListening reader;
    if (!reader.active()) {
        std::printf("screenreader: accessibility cannot be turned on here\n");
        return;
    }
    test::ScreenReaderListening::updates().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    const qsizetype back = test::ScreenReaderListening::updates().size();
    QElapsedTimer timer;
    timer.start();
    const int reached = readTree(QAccessible::queryAccessibleInterface(combo)) - 1;
    const double firstRead = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    (void)readTree(QAccessible::queryAccessibleInterface(combo));
    const double againRead = double(timer.nsecsElapsed()) / 1e6;
    test::ScreenReaderListening::updates().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    const qsizetype on = test::ScreenReaderListening::updates().size();

    const QByteArray what = QStringLiteral("%1 game combo (%2 rows)").arg(code).arg(combo->count()).toUtf8();
    std::printf("%-44s updates on Shift+Tab to it %4lld, on Tab on %4lld\n", what.constData(), (long long)back,
                (long long)on);
    std::printf("%-44s objects below it a reader reaches %6d\n", what.constData(), reached);
    std::printf("%-44s first read of its tree %10.2f ms, again %8.2f ms\n", what.constData(), firstRead, againRead);
    std::fflush(stdout);
}

} // namespace

void benchScreenReader()
{
    QString error;
    if (!ensureDataFiles(requiredDataFiles(), &error)) {
        std::printf("screenreader: %s\n", qPrintable(error));
        return;
    }
    const bench::ProgramDoubles doubles;
    for (const char *code : {"NES", "Wii", "DS"})
        measure(QString::fromLatin1(code));
}
