/*
 * Checks the launch counter texts against fixed moments in a zone with daylight saving:
 * counterText for a launch row and a now, clockText under a changed default locale,
 * parseMonthDayYear with formatMonthDayYear, and the launch-date table against the page specs.
 * Each counter row looks its launch up with launchDate, parses its launch text and compares
 * against an expected text built from crlf-joined pieces. Tests that change the default locale set
 * it back to C when they finish, since clockText and the parser read the default rather than
 * taking a locale.
 */
#include <QLocale>
#include <QtTest>

#include <ctime>

#include "collection/PageSpec.h"
#include "frame/LaunchCounters.h"

using namespace hoardlin;

namespace {
// Builds a moment from its parts with no zone given, so QDateTime takes it as local time, the
// Europe/Berlin wall clock set in initMain.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
// Line break used between every part of the expected counter and fact texts.
const QString crlf = QStringLiteral("\r\n");
} // namespace

class TestLaunchCounters : public QObject {
    Q_OBJECT
public:
    // The counters count on the wall clock, where a day is a day whatever
    // daylight saving does: they are tested in a zone that has it, set before
    // anything reads the clock.
    static void initMain()
    {
        qputenv("TZ", "Europe/Berlin");
        // tzset makes the C library's local-time conversions take up the new TZ straight away.
        tzset();
    }

private slots:
    void counter_data();
    void counter();
    void clockFormat_data();
    void clockFormat();
    void launchTextsReadMonthFirstInEveryLocale();
    void tableTexts();
};

// Each row holds a table code, the moment counted to, the whole expected text and whether a
// daylight saving change lies between. From one full day on, the text is the intro, the days and
// clock, then the release line; under a day it is the clock alone. For the Game & Watch row, 2^31
// s = 24855 × 86400 s (2147472000 s) plus 11648 s, which shows as 03:14:08.
void TestLaunchCounters::counter_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("overDaylightSaving"); // launch and now lie on two sides of a change

    const QDateTime nes = at(1985, 10, 23, 22, 0, 0);
    const QString nesRelease = crlf + QStringLiteral(" Released in the US on 10/23/1985 ");
    QTest::newRow("exactly one day") << "NES" << nes.addSecs(86400)
                                     << QStringLiteral("• The NES was released 1 Days, 00:00:00 ago ") + nesRelease
                                     << false;
    // One second short of a full day cuts the whole text down to the bare clock.
    QTest::newRow("one second short of a day") << "NES" << nes.addSecs(86399) << QStringLiteral("23:59:59") << false;
    // Before the launch the distance still reads as a positive clock: six hours early shows
    // 06:00:00.
    QTest::newRow("six hours before launch") << "NES" << nes.addSecs(-6 * 3600) << QStringLiteral("06:00:00")
                                             << false;
    // Two days and 3661 seconds early shows only 01:01:01, with no days, intro or release line.
    QTest::newRow("two days before launch") << "NES" << nes.addSecs(-2 * 86400 - 3661) << QStringLiteral("01:01:01")
                                            << false;
    // Going back 2 Days, 12:30:15 from 3/5/2017 13:30:15 puts this row's launch at 3/3/2017
    // 01:00:00.
    QTest::newRow("switch example") << "SW" << at(2017, 3, 5, 13, 30, 15)
                                    << QStringLiteral("• The Switch was released 2 Days, 12:30:15 ago ") + crlf
                                           + QStringLiteral(" Released in the US on 3/3/2017 ")
                                    << false;

    const QDateTime gb = at(1989, 7, 31, 22, 0, 0);
    // Handheld rows carry their facts in the counter text, but only once a full day has passed; at
    // one hour the text is the clock alone.
    QTest::newRow("handheld under a day has no facts") << "GB" << gb.addSecs(3600) << QStringLiteral("01:00:00")
                                                       << false;
    // 2 × 86400 + 3 × 3600 + 4 × 60 + 5 seconds reads 2 Days, 03:04:05, and the facts follow the
    // release line after an empty line (two crlf).
    QTest::newRow("handheld facts after a day")
        << "GB" << gb.addSecs(2 * 86400 + 3 * 3600 + 4 * 60 + 5)
        << QStringLiteral("• The GameBoy was released 2 Days, 03:04:05 ago ") + crlf
               + QStringLiteral(" Released in the US on 7/31/1989 ") + crlf + crlf
               + QStringLiteral("• Did you know the GameBoy was the first game system in space! ") + crlf
               + QStringLiteral(" A rock musician once used a photo taken with the Game Boy Camera as an album cover. ")
        << false;
    // The Game Boy Advance release line is the only one without a trailing space (tableTexts
    // checks this), and its fact runs over three lines.
    QTest::newRow("game boy advance release line ends with the year")
        << "GBA" << at(2001, 6, 13, 22, 0, 0)
        << QStringLiteral("• The GameBoy Advance was released 2 Days, 00:00:00 ago ") + crlf
               + QStringLiteral(" Released in the US on 6/11/2001") + crlf + crlf
               + QStringLiteral("• Did you know if you press the L shoulder button while you have a  GB or GBC game")
               + crlf
               + QStringLiteral("in it will expand to fit the entire width and height of the Game Boy Advance screen.")
               + crlf + QStringLiteral(" Press R button to revert back. ")
        << false;
    // 2^31 seconds after the Game & Watch launch: a 32-bit count would wrap.
    QTest::newRow("span of 2^31 seconds")
        << "GW" << at(2048, 5, 17, 1, 14, 8)
        << QStringLiteral("• The first title (Ball) of the GW series was released 24855 Days, 03:14:08 ago ") + crlf
               + QStringLiteral(" Released in the US on 4/28/1980 ") + crlf + crlf
               + QStringLiteral("• The first appearance of the plus signed D pad we all know and love ") + crlf
               + QStringLiteral("showed up on the GW port of Donkey Kong (DK-52) back in 1982.")
        << false;
    // Launched in winter time, a century on it is summer time: the wall
    // clock still counts whole days.
    QTest::newRow("a century on") << "NES" << at(2085, 10, 23, 22, 0, 1)
                                  << QStringLiteral("• The NES was released 36525 Days, 00:00:01 ago ") + nesRelease
                                  << true;
    // August 23 to November 23 is 31 + 30 + 31 = 92 days, and the move from summer to winter time
    // adds an hour of real time that the wall-clock count ignores. The century row works the same
    // way: 36525 days are 100 years with the 25 leap days from 1988 to 2084.
    QTest::newRow("from summer into winter time")
        << "SNES" << at(1991, 11, 23, 22, 0, 0)
        << QStringLiteral("• The SNES was released 92 Days, 00:00:00 ago ") + crlf
               + QStringLiteral(" Released in the US on 8/23/1991 ")
        << true;
}

// Runs one counter_data row: it looks the code up, parses the row's launch text with the same
// reader the table is checked with, and compares counterText for that launch and now.
void TestLaunchCounters::counter()
{
    QFETCH(QString, code);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    QFETCH(bool, overDaylightSaving);
    // Both lookups can fail: a null row for an unknown code, an empty result for an unreadable
    // launch text.
    const LaunchDate *row = launchDate(code);
    QVERIFY(row);
    const auto launch = parseMonthDayYear(row->launch);
    QVERIFY(launch);
    // If launch and now share a UTC offset, the zone data gave no daylight saving change, so a row
    // meant to cross one would prove nothing and is skipped instead of passing.
    if (overDaylightSaving && launch->offsetFromUtc() == now.offsetFromUtc())
        QSKIP("the local time zone has no daylight saving between these moments (is tzdata installed?)");
    QCOMPARE(counterText(*row, *launch, now), expected);
}

// Every expected clock text is a space, the locale's short day name with one stop, two spaces, the
// date as month, day and two-digit year joined by the locale's date separator, two spaces, then a
// 12-hour time with the locale's separator and day-half name. The order stays month first in every
// locale: 5 March shows as 3.5.17 in German.
void TestLaunchCounters::clockFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("afternoon") << us << at(2017, 3, 5, 13, 30, 15) << QStringLiteral(" Sun.  3/5/17  1:30:15 PM");
    // Hour 0 shows as 12 with the morning name, and hour 12 in the next row as 12 with the
    // afternoon one.
    QTest::newRow("after midnight") << us << at(2009, 12, 31, 0, 5, 9) << QStringLiteral(" Thu.  12/31/09  12:05:09 AM");
    QTest::newRow("noon") << us << at(2024, 7, 1, 12, 0, 0) << QStringLiteral(" Mon.  7/1/24  12:00:00 PM");
    QTest::newRow("C locale reads as US") << QLocale::c() << at(2017, 3, 5, 13, 30, 15)
                                          << QStringLiteral(" Sun.  3/5/17  1:30:15 PM");
    // The German short day name already ends in a stop, and no second one is added.
    QTest::newRow("German separators, a day name with its own stop") << QLocale(QLocale::German, QLocale::Germany) << at(2017, 3, 5, 13, 30, 15)
                                       << QStringLiteral(" So.  3.5.17  1:30:15 PM");
    QTest::newRow("Finnish separators and PM") << QLocale(QLocale::Finnish, QLocale::Finland)
                                               << at(2017, 3, 5, 13, 30, 15)
                                               << QStringLiteral(" su.  3.5.17  1.30.15 ip.");
    QTest::newRow("Swedish AM") << QLocale(QLocale::Swedish, QLocale::Sweden) << at(2017, 3, 5, 9, 3, 0)
                                << QStringLiteral(" s\u00f6n.  3-5-17  9:03:00 fm");
    QTest::newRow("quoted words in the time format") << QLocale(QLocale::French, QLocale::Canada)
                                                     << at(2017, 3, 5, 13, 30, 15)
                                                     << QStringLiteral(" dim.  3-5-17  1:30:15 p.m.");
}

void TestLaunchCounters::clockFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    // clockText takes no locale, so the row's locale goes in as the default; it is set back to C
    // afterwards so later tests start from the same default.
    QLocale::setDefault(locale);
    QCOMPARE(clockText(moment), expected);
    QLocale::setDefault(QLocale::c());
}

void TestLaunchCounters::launchTextsReadMonthFirstInEveryLocale()
{
    // German dates put the day first, so a reader that followed the locale would take 06/11 as 6
    // November; the expected results show the text is read month first.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(parseMonthDayYear(QStringLiteral("06/11/2001 22:00:00")), at(2001, 6, 11, 22, 0, 0));
    QCOMPARE(parseMonthDayYear(QStringLiteral("3/3/2017 01:00:00")), at(2017, 3, 3, 1, 0, 0));
    // Month 13 can't be read month first, and the text is rejected rather than swapped to day
    // first; an empty text is rejected too.
    QVERIFY(!parseMonthDayYear(QStringLiteral("13/01/2000 10:00:00")));
    QVERIFY(!parseMonthDayYear(QStringLiteral("")));
    // The now box round-trips with whole seconds.
    const QDateTime now(QDate(2031, 11, 2), QTime(7, 8, 9, 640));
    QCOMPARE(parseMonthDayYear(formatMonthDayYear(now)), at(2031, 11, 2, 7, 8, 9));
    QLocale::setDefault(QLocale::c());
}

// Each page spec must have exactly one launch row, found by its code, with readable launch text
// and fixed wording around the day count.
void TestLaunchCounters::tableTexts()
{
    QCOMPARE(launchDateTable().size(), pageSpecs().size());
    for (const PageSpec &spec : pageSpecs()) {
        const LaunchDate *row = launchDate(spec.code);
        QVERIFY2(row, qPrintable(spec.code));
        QVERIFY(parseMonthDayYear(row->launch));
        QVERIFY(row->intro.endsWith(QLatin1String("released ")));
        QVERIFY(row->release.startsWith(QLatin1String(" Released in the US on ")));
        // Every release line ends in a space except the GBA's.
        QCOMPARE(row->release.endsWith(QLatin1Char(' ')), spec.code != QLatin1String("GBA"));
        // Facts: in the counter text on handhelds, in a label of their own on consoles.
        QCOMPARE(row->factLabelName.isEmpty(), spec.window == WindowKind::Handhelds);
        QCOMPARE(row->factText.isEmpty(), spec.window == WindowKind::Handhelds);
        // A console fact text is six lines with five crlf between them.
        if (spec.window == WindowKind::Consoles)
            QCOMPARE(row->factText.count(crlf), 5);
    }
    // Split on crlf into fact lines: the Wii U's fifth line repeats the NES's first, and its sixth
    // is fixed text.
    const QStringList nes = launchDate(QStringLiteral("NES"))->factText.split(crlf);
    const QStringList wiiu = launchDate(QStringLiteral("Wiiu"))->factText.split(crlf);
    QCOMPARE(wiiu.at(4), nes.at(0));
    QCOMPARE(wiiu.at(5), QStringLiteral(" would be equal to only 59 Wii U's."));
    // The Switch fact text is compared whole, including the empty and space-only lines between its
    // two facts.
    QCOMPARE(launchDate(QStringLiteral("SW"))->factText,
             QStringLiteral("• The Switch Lite was launched worldwide on September 20, 2019\r\n \r\n\r\n\r\n"
                            "• The Switch is the world\u2019s first hybrid console. \r\n "));
    // factLines holds the GBA's three fact lines, matching the three lines its counter text shows
    // in counter_data.
    QCOMPARE(launchDate(QStringLiteral("GBA"))->factLines.size(), 3);
}

// The GUI-less main still calls initMain first, so TZ is set before any test reads the clock.
QTEST_GUILESS_MAIN(TestLaunchCounters)
#include "tst_launchcounters.moc"
