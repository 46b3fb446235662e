#include <QLabel>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "FrameTestSupport.h"
#include "ScreenReaderListening.h"
#include "TestSupport.h"
#include "frame/AboutWindow.h"
#include "frame/Frame.h"
#include "frame/LaunchCounters.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"

using namespace hoardlin;

namespace {

QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2017, 3, 5), QTime(h, m, s, ms));
}

} // namespace

class TestClockAndCounters : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nothingIsWrittenWhereItCannotBeSeen_data();
    void nothingIsWrittenWhereItCannotBeSeen();
    void whatComesIntoSightShowsThePresentAtOnce();
    void theClockTicksOnTheSecond();
    void aTickOnTheSameSecondTellsNothing_data();
    void aTickOnTheSameSecondTellsNothing();

private:
    void pastSplash()
    {
        m_bench->startPastSplash();
        QVERIFY(m_frame->hoardlin()->isVisible());
        QCOMPARE(m_frame->hoardlin()->tabs()->currentIndex(), 0);
    }
    // The label of a page's launch counter, its Fun Facts tab brought to the
    // front (and its window's tab with it) when `forward`.
    QLabel *counterOf(const QString &code, bool forward = false)
    {
        PlatformPage *page = nullptr;
        PlatformWindow *window = nullptr;
        for (PlatformWindow *w : {m_frame->hoardlin(), m_frame->handheld()}) {
            if (PlatformPage *p = w->windowPages()->page(code)) {
                page = p;
                window = w;
            }
        }
        auto *label = page->findChild<QLabel *>(launchDate(code)->counterLabelName);
        if (forward) {
            window->tabs()->setCurrentWidget(page);
            QWidget *tab = page->funFactsTab();
            qobject_cast<QTabWidget *>(tab->parentWidget()->parentWidget())->setCurrentWidget(tab);
        }
        return label;
    }
    static QString counterAt(const QString &code, const QDateTime &now)
    {
        const LaunchDate *row = launchDate(code);
        return counterText(*row, *parseMonthDayYear(row->launch), now).replace(QStringLiteral("\r\n"),
                                                                              QStringLiteral("\n"));
    }

    std::unique_ptr<test::FrameOnFreshData> m_bench;
    test::FrameWorld *m_world = nullptr;
    Frame *m_frame = nullptr;
};

void TestClockAndCounters::init()
{
    m_bench = std::make_unique<test::FrameOnFreshData>();
    QVERIFY2(m_bench->ready, qPrintable(m_bench->error));
    m_world = &m_bench->world;
    m_frame = m_bench->frame.get();
}

void TestClockAndCounters::cleanup()
{
    m_bench.reset();
}

// Left alone with a screen reader listening, the program tells it only of
// what shows: the clock of the window in front or the counter of the Fun
// Facts tab in front, never the other window's clock, the counters on tabs
// behind or the hidden boxes the counters are computed from.
void TestClockAndCounters::nothingIsWrittenWhereItCannotBeSeen_data()
{
    QTest::addColumn<bool>("handhelds"); // the handheld window in front, not the console one
    QTest::addColumn<QString>("page");   // the page whose Fun Facts tab is in front; none: the home tab
    QTest::addColumn<QString>("showing"); // the one control that tells of the time
    QTest::newRow("console window, home tab") << false << QString() << QStringLiteral("lblClock");
    QTest::newRow("console window, NES facts") << false << QStringLiteral("NES") << QStringLiteral("lblNES");
    QTest::newRow("handheld window, home tab") << true << QString() << QStringLiteral("lblClock");
    QTest::newRow("handheld window, Game Boy facts") << true << QStringLiteral("GB") << QStringLiteral("lblFact1GB");
}

void TestClockAndCounters::nothingIsWrittenWhereItCannotBeSeen()
{
    QFETCH(bool, handhelds);
    QFETCH(QString, page);
    QFETCH(QString, showing);
    static const SystemClock running;
    setClock(&running);
    pastSplash();
    // The help window's two web pages, fetched at start, have come or
    // failed: what they write is no part of being left alone.
    const auto fetched = [this] {
        const QList<QNetworkReply *> replies = m_frame->about()->findChildren<QNetworkReply *>();
        return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *r) { return r->isFinished(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(fetched(), 30000);
    if (handhelds)
        m_frame->switchFrom(WindowKind::Consoles);
    if (!page.isEmpty())
        counterOf(page, true);
    QTest::qWait(500); // what the steps above brought about (focus, activation)

    test::ScreenReaderListening reader;
    if (!reader.active())
        QSKIP("accessibility cannot be turned on on this platform");
    QTest::qWait(2500);
    QStringList toldOf;
    for (const test::AccessibilityUpdate &u : std::as_const(test::ScreenReaderListening::updates())) {
        const QString what = QStringLiteral("%1 (update 0x%2%3)")
                                 .arg(u.name.isEmpty() ? QStringLiteral("unnamed") : u.name)
                                 .arg(int(u.type), 0, 16)
                                 .arg(u.showing ? QString() : QStringLiteral(", not showing"));
        if (!toldOf.contains(what))
            toldOf << what;
    }
    // The time, once a second or so, from the one control that shows it.
    QCOMPARE(toldOf.join(QStringLiteral(", ")), QStringLiteral("%1 (update 0x800c)").arg(showing));
}

// A clock or counter out of sight keeps what it showed; the moment it comes
// into sight (its window shown, its tab brought forward, its window restored
// from the task bar) it shows the present, before any tick.
void TestClockAndCounters::whatComesIntoSightShowsThePresentAtOnce()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime loaded = at(13, 30, 15);
    m_world->clock.set(loaded);
    pastSplash();
    PlatformWindow *consoles = m_frame->hoardlin();
    PlatformWindow *handhelds = m_frame->handheld();
    QLabel *nes = counterOf(QStringLiteral("NES"));
    QLabel *gameBoy = counterOf(QStringLiteral("GB"));
    // Written whole by the loads, hidden or not.
    QCOMPARE(handhelds->clockLabel()->text(), clockText(loaded));
    QCOMPARE(nes->text(), counterAt(QStringLiteral("NES"), loaded));
    QCOMPARE(gameBoy->text(), counterAt(QStringLiteral("GB"), loaded));

    // The other window.
    const QDateTime later = at(13, 31, 20);
    m_world->clock.set(later);
    handhelds->ClockTick();
    QCOMPARE(handhelds->clockLabel()->text(), clockText(loaded));
    m_frame->switchFrom(WindowKind::Consoles);
    QCOMPARE(handhelds->clockLabel()->text(), clockText(later));
    QCOMPARE(handhelds->clockLabel()->accessibleName(), clockText(later).trimmed());
    QVERIFY(handhelds->clockTimer()->isActive());
    QVERIFY(!consoles->clockTimer()->isActive());

    // A tab behind the one in front, then brought forward.
    const QDateTime evenLater = at(15, 0, 1);
    m_world->clock.set(evenLater);
    consoles->ClockTick();
    QCOMPARE(nes->text(), counterAt(QStringLiteral("NES"), loaded));
    QCOMPARE(gameBoy->text(), counterAt(QStringLiteral("GB"), loaded));
    counterOf(QStringLiteral("GB"), true);
    QCOMPARE(gameBoy->text(), counterAt(QStringLiteral("GB"), evenLater));
    QCOMPARE(gameBoy->accessibleName().isEmpty(), false);
    m_frame->switchFrom(WindowKind::Handhelds);
    counterOf(QStringLiteral("NES"), true);
    QCOMPARE(nes->text(), counterAt(QStringLiteral("NES"), evenLater));

    // A window minimized, then restored.
    consoles->showMinimized();
    QVERIFY(consoles->isMinimized());
    const QDateTime nextDay = at(15, 0, 1).addDays(1);
    m_world->clock.set(nextDay);
    consoles->ClockTick();
    QCOMPARE(nes->text(), counterAt(QStringLiteral("NES"), evenLater));
    QVERIFY(!consoles->clockTimer()->isActive());
    consoles->showNormal();
    QCOMPARE(nes->text(), counterAt(QStringLiteral("NES"), nextDay));
    QVERIFY(consoles->clockTimer()->isActive());
    QLocale::setDefault(QLocale::c());
}

// The clock shows the new second when it comes, not up to a tick later, and
// ticks once a second, not more often.
void TestClockAndCounters::theClockTicksOnTheSecond()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_world->clock.set(at(13, 30, 15, 600));
    pastSplash();
    PlatformWindow *consoles = m_frame->hoardlin();
    QCOMPARE(consoles->clockLabel()->text(), QStringLiteral(" Sun.  3/5/17  1:30:15 PM"));
    // The next tick is set for the next whole second, 400 ms on, and not
    // before it.
    QTimer *timer = consoles->clockTimer();
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QCOMPARE(timer->interval(), 400);

    QSignalSpy ticks(timer, &QTimer::timeout);
    m_world->clock.set(at(13, 30, 16));
    QVERIFY(ticks.wait(5000));
    QCOMPARE(consoles->clockLabel()->text(), QStringLiteral(" Sun.  3/5/17  1:30:16 PM"));
    QCOMPARE(timer->interval(), 1000);
    // Standing on a whole second, it ticks once a second at most.
    ticks.clear();
    QTest::qWait(1500);
    QVERIFY(ticks.count() <= 2);
    QLocale::setDefault(QLocale::c());
}

void TestClockAndCounters::aTickOnTheSameSecondTellsNothing_data()
{
    QTest::addColumn<QString>("page"); // the page whose Fun Facts tab is in front; none: the home tab
    QTest::addColumn<QString>("showing");
    QTest::newRow("the clock") << QString() << QStringLiteral("lblClock");
    QTest::newRow("the NES counter") << QStringLiteral("NES") << QStringLiteral("lblNES");
}

// A tick that comes while the second it shows still stands (a timer may
// fire early, or twice) writes nothing: neither the text nor the name a
// screen reader reads, which would be told to it as a change.
void TestClockAndCounters::aTickOnTheSameSecondTellsNothing()
{
    QFETCH(QString, page);
    QFETCH(QString, showing);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
    m_world->clock.set(at(13, 30, 15, 200));
    pastSplash();
    PlatformWindow *consoles = m_frame->hoardlin();
    QWidget *shows = page.isEmpty() ? static_cast<QWidget *>(consoles->clockLabel()) : counterOf(page, true);
    QCOMPARE(shows->objectName(), showing);
    QTest::qWait(100); // what bringing the tab forward brought about
    consoles->ClockTick();
    const QString before = qobject_cast<QLabel *>(shows)->text();

    test::ScreenReaderListening reader;
    if (!reader.active())
        QSKIP("accessibility cannot be turned on on this platform");
    m_world->clock.set(at(13, 30, 15, 700));
    consoles->ClockTick();
    consoles->ClockTick();
    QCOMPARE(qobject_cast<QLabel *>(shows)->text(), before);
    const auto toldOf = [shows] {
        QStringList told;
        for (const test::AccessibilityUpdate &u : std::as_const(test::ScreenReaderListening::updates())) {
            if (u.from == shows)
                told << QStringLiteral("update 0x%1").arg(int(u.type), 0, 16);
        }
        return told;
    };
    QCOMPARE(toldOf(), QStringList());

    // The next second is written, and told.
    m_world->clock.set(at(13, 30, 16));
    consoles->ClockTick();
    QVERIFY(qobject_cast<QLabel *>(shows)->text() != before);
    QVERIFY(!toldOf().isEmpty());
}

QTEST_MAIN(TestClockAndCounters)
#include "tst_clockandcounters.moc"
