// The feedback run after an add or a save: bar order per window, the end at
// the fifteenth tick with the sound, and every Add and Save button restored.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "PageTestSupport.h"
#include "pages/FeedbackTimer.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/InstallFolder.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Drives the shared FeedbackTimer by hand through tick(), checking the bars, the button texts and
// colours, and the sound recorded in m_sound.
class TestFeedbackTimer : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void barsFillInWindowOrder_data();
    void barsFillInWindowOrder();
    void secondStartContinuesTheRun();
    void theTimerDrivesItself();
    void missingSoundIsSilent();

private:
    QList<int> barValues(const WindowPages &pages) const;
};

void TestFeedbackTimer::init()
{
    QVERIFY(setUpPages());
}

void TestFeedbackTimer::cleanup()
{
    tearDownPages();
}

// The bars' values in the window's order.
QList<int> TestFeedbackTimer::barValues(const WindowPages &pages) const
{
    QList<int> values;
    // The bars are read in pagesInWindowOrder, the order in which they fill during a run.
    for (PlatformPage *p : pages.pagesInWindowOrder())
        values << p->feedbackBar()->value();
    return values;
}

void TestFeedbackTimer::barsFillInWindowOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("bars");
    // The object names of the seven bars, in filling order, for each kind of window.
    QTest::newRow("Hoardlin") << int(WindowKind::Consoles)
                              << QStringList{"ProgressBar1", "ProgressBar2", "ProgressBar3", "ProgressBar4",
                                             "ProgressBar5", "ProgressBar6", "ProgressBar7"};
    QTest::newRow("Handheld") << int(WindowKind::Handhelds)
                              << QStringList{"ProgressBarVB", "ProgressBarGB", "ProgressBarGBC", "ProgressBarGBA",
                                             "ProgressBards", "ProgressBar3ds", "ProgressBarGW"};
}

void TestFeedbackTimer::barsFillInWindowOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, bars);
    QWidget window;
    WindowPages pages(WindowKind(kind), &window);
    pages.load();
    QStringList order;
    for (PlatformPage *p : pages.pagesInWindowOrder())
        order << p->feedbackBar()->objectName();
    QCOMPARE(order, bars);

    // An add on the first tab, a list save on the second, a notes save on the third.
    PlatformPage *first = pages.pages().at(0);
    // Three clicks on three pages start one run: the timer runs at a 100 ms interval, and every
    // bar is still 0 before the first tick.
    QTest::mouseClick(first->addButton(), Qt::LeftButton);
    QTest::mouseClick(pages.pages().at(1)->saveListButton(), Qt::LeftButton);
    QTest::mouseClick(pages.pages().at(2)->saveNotesButton(), Qt::LeftButton);
    FeedbackTimer *timer = pages.feedbackTimer();
    QVERIFY(timer->isRunning());
    QCOMPARE(timer->interval(), 100);
    QCOMPARE(barValues(pages), QList<int>(7, 0));

    // Bar n fills during ticks 2n - 1 and 2n.
    for (int tick = 1; tick <= 14; ++tick) {
        timer->tick();
        QList<int> expected(7, 0);
        for (int bar = 0; bar < 7; ++bar)
            expected[bar] = qBound(0, (tick - 2 * bar) * 50, 100);
        QCOMPARE(barValues(pages), expected);
        QVERIFY(timer->isRunning());
        // No sound is played while the run lasts.
        QVERIFY(m_sound.played.isEmpty());
    }
    // During the run the clicked Add button shows its feedback text.
    QCOMPARE(first->addButton()->text(), QStringLiteral("Added and Saved!!"));

    // The fifteenth tick ends the run: the timer stops, every bar returns to 0, and button.wav
    // from the install folder is played once.
    timer->tick();
    QVERIFY(!timer->isRunning());
    QCOMPARE(barValues(pages), QList<int>(7, 0));
    QCOMPARE(m_sound.played, QList<QString>{installFolder() + "/button.wav"});
    // Every page's buttons are restored, not only the clicked ones. The notes Save buttons return
    // to a fixed grey, the others to the button face colour.
    for (PlatformPage *p : pages.pages()) {
        QCOMPARE(p->addButton()->text(), QStringLiteral("Add To Collection"));
        QCOMPARE(buttonColour(p->addButton()), buttonFaceColour());
        QCOMPARE(p->saveListButton()->text(), QStringLiteral("Save Changes"));
        QCOMPARE(buttonColour(p->saveListButton()), buttonFaceColour());
        QCOMPARE(p->saveNotesButton()->text(), QStringLiteral("Save Changes"));
        QCOMPARE(buttonColour(p->saveNotesButton()), QColor(0xC0, 0xC0, 0xC0));
    }
}

void TestFeedbackTimer::secondStartContinuesTheRun()
{
    QWidget window;
    WindowPages pages(WindowKind::Consoles, &window);
    pages.load();
    QCoreApplication::processEvents(); // the notes come in after the load
    FeedbackTimer *timer = pages.feedbackTimer();
    QTest::mouseClick(pages.page("NES")->addButton(), Qt::LeftButton);
    // Five ticks into the run, a second start comes from another page.
    for (int i = 0; i < 5; ++i)
        timer->tick();
    QTest::mouseClick(pages.page("SW")->saveNotesButton(), Qt::LeftButton);
    // The bars keep their values from tick 5: bars 0 and 1 (250 and 150) are capped at 100, and
    // bar 2 has (5-4)*50=50. The second start did not reset them.
    QCOMPARE(barValues(pages), (QList<int>{100, 100, 50, 0, 0, 0, 0}));
    QCOMPARE(pages.page("NES")->addButton()->text(), QStringLiteral("Added and Saved!!"));
    QCOMPARE(pages.page("SW")->saveNotesButton()->text(), QStringLiteral("Saved!!"));
    int ticks = 0;
    // The loop is capped at 100 ticks, so a run that never stops fails the comparison instead of
    // hanging.
    while (timer->isRunning() && ticks < 100) {
        timer->tick();
        ++ticks;
    }
    QCOMPARE(ticks, 10); // fifteen in all, from the first start
    // The combined run plays one sound only.
    QCOMPARE(m_sound.played.size(), 1);
    QCOMPARE(pages.page("NES")->addButton()->text(), QStringLiteral("Add To Collection"));
    QCOMPARE(pages.page("SW")->saveNotesButton()->text(), QStringLiteral("Save Changes"));

    // Buttons of the other window are not touched.
    QWidget other;
    WindowPages handheld(WindowKind::Handhelds, &other);
    // This button's text is set by hand. A run in the consoles window must leave it as set.
    handheld.page("GB")->addButton()->setText("Added and Saved!!");
    QTest::mouseClick(pages.page("NES")->saveListButton(), Qt::LeftButton);
    for (int i = 0; i < 15; ++i)
        timer->tick();
    QCOMPARE(handheld.page("GB")->addButton()->text(), QStringLiteral("Added and Saved!!"));
}

void TestFeedbackTimer::theTimerDrivesItself()
{
    QWidget window;
    WindowPages pages(WindowKind::Handhelds, &window);
    pages.load();
    QTest::mouseClick(pages.page("GW")->saveListButton(), Qt::LeftButton);
    QVERIFY(pages.feedbackTimer()->isRunning());
    // QTRY keeps the event loop running, so the timer's own interval supplies the ticks. Ten
    // seconds is far more than 15 ticks at 100 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!pages.feedbackTimer()->isRunning(), 10000);
    QCOMPARE(m_sound.played.size(), 1);
    QCOMPARE(pages.page("GW")->saveListButton()->text(), QStringLiteral("Save Changes"));
}

void TestFeedbackTimer::missingSoundIsSilent()
{
    // An installation without button.wav: the run ends as any other, through
    // the program's own player, with no sound made and nothing reported, not
    // even a warning.
    const QString installed = installFolder();
    // A path under the test home that does not exist, so there is no button.wav to find.
    setInstallFolder(m_home->path() + "/no-such");
    setSoundPlayer(nullptr);
    // A pattern that matches anything makes any warning from here on fail the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // A standalone timer with no pages, so it has no bars to fill.
    FeedbackTimer timer;
    timer.start();
    timer.tick(); // no bars to fill: the run ends at once
    // The folder is restored before the checks, because a failing QVERIFY returns early and
    // cleanup here does not restore it.
    setInstallFolder(installed);
    QVERIFY(!timer.isRunning());
    QVERIFY(m_boxes.shown.isEmpty());
    // findChildren searches recursively, so a QSoundEffect created anywhere under the application
    // would be found.
    const QList<QObject *> made = QCoreApplication::instance()->findChildren<QObject *>();
    QVERIFY(std::none_of(made.begin(), made.end(), [](QObject *o) { return o->inherits("QSoundEffect"); }));
}

QTEST_MAIN(TestFeedbackTimer)
#include "tst_feedbacktimer.moc"
