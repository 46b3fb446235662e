/*
 * Holds a fixed table of platform launch moments and fact texts, and the text work behind the
 * launch counters and the home tab's clock. launchDateTable builds its rows once, on the first
 * call, and launchDate finds a row by its code. parseMonthDayYear and formatMonthDayYear read and
 * write launch and now texts in one fixed month/day/year form. counterText turns a launch and a
 * now moment into a day count plus an hh:mm:ss part, counted on the wall clock. clockText formats
 * a moment with separators taken from the current locale's short formats; the helpers in the
 * anonymous namespace serve these functions.
 */
#include "frame/LaunchCounters.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace hoardlin {
namespace {

// Every line break this file puts into counter and fact texts is a carriage return plus line feed,
// never a bare line feed.
const QString kCrLf = QStringLiteral("\r\n");

// Builds a home console's fixed fact text from two facts of two lines each: one break inside each
// fact and three between them, so two empty lines separate the facts.
QString consoleFacts(const QString &l1, const QString &l2, const QString &l3, const QString &l4)
{
    return l1 + kCrLf + l2 + kCrLf + kCrLf + kCrLf + l3 + kCrLf + l4;
}

// Pads to at least two digits with a leading zero: 5 gives "05" and 42 stays "42", while 123 keeps
// all three digits because the width is only a minimum.
QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Wall-clock seconds since the epoch, every day 86,400 seconds: the moment's
// date and time read as if they were UTC, so no time-zone or daylight-saving
// shift enters the count.
qint64 wallClockSeconds(const QDateTime &moment)
{
    const QDateTime wall(moment.date(), moment.time(), QTimeZone::utc());
    // Two moments at the same clock time on following days count exactly 86,400 seconds apart
    // here, even when the clocks moved an hour between them.
    return wall.toSecsSinceEpoch();
}

// The text between a format's first field of the given letters and the next
// field, as the regional settings separate them ("/" in "M/d/yy", "." in
// "H.mm"); the fallback when the format holds quoted words there instead.
QString separatorIn(const QString &format, QLatin1String fieldLetters, const QString &fallback)
{
    // For "M/d/yy" with the letters "dMy", the scan stops on the "M" at index 0 and the run of "M"
    // ends at 1. It then collects "/" up to the ASCII letter "d", giving "/".
    qsizetype i = 0;
    while (i < format.size() && !fieldLetters.contains(format.at(i)))
        ++i;
    // Where no field letter occurs, i is already at the end, field is the null character, nothing
    // is collected and the fallback is returned.
    const QChar field = i < format.size() ? format.at(i) : QChar();
    while (i < format.size() && format.at(i) == field)
        ++i;
    QString separator;
    // Only ASCII letters end the separator, so a non-ASCII letter between two fields becomes part
    // of it.
    while (i < format.size() && !(format.at(i).isLetter() && format.at(i).unicode() < 0x80))
        separator += format.at(i++);
    // Falls back when nothing separates the fields, or when a quote marks literal text ("HH 'h'
    // mm" collects " '"). It also falls back when the scan reached the end, so no second field
    // follows.
    if (separator.isEmpty() || separator.contains(QLatin1Char('\'')) || i == format.size())
        return fallback;
    return separator;
}

// The regional settings the clock follows; a C or POSIX locale has none of
// its own, and the clock then reads as in the United States.
QLocale clockLocale()
{
    // A default-constructed QLocale is the application's default locale, which follows the
    // system's unless the program sets another.
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

// The table is built on the first call only and lives until the program ends, so references to it
// and the pointers launchDate returns into it stay valid.
const QList<LaunchDate> &launchDateTable()
{
    // Shared by two rows, as the first fact line of one and the third of another, each time
    // followed by that row's own next line.
    static const QString nesRam = QStringLiteral("• The combined RAM of all NES units sold worldwide (61.9 Million) ");
    // Home console rows fill factText through consoleFacts and leave factLines and factLabelName
    // empty. Handheld rows fill factLines and leave factText and factLabelName empty, so
    // counterText appends facts only for handhelds. Some launch texts pad the month with a zero,
    // which parseMonthDayYear accepts.
    static const QList<LaunchDate> table = {
        {QStringLiteral("NES"), QStringLiteral("10/23/1985 22:00:00"), QStringLiteral("• The NES was released "),
         QStringLiteral(" Released in the US on 10/23/1985 "), {},
         consoleFacts(nesRam, QStringLiteral(" would equal about 118 GB. "),
                      QStringLiteral("• There are 677 licensed and 94 Unlicensed games in the NES US library. "),
                      QStringLiteral(" This makes a grand total of 771. But does anyone really know?")),
         QStringLiteral("txtText20"), QStringLiteral("txtText21"), QStringLiteral("lblNES"), QStringLiteral("lblNES2")},
        {QStringLiteral("SNES"), QStringLiteral("8/23/1991 22:00:00"), QStringLiteral("• The SNES was released "),
         QStringLiteral(" Released in the US on 8/23/1991 "), {},
         consoleFacts(QStringLiteral("• The top selling SNES game was Super Mario World at 20.60 million sold! "),
                      QStringLiteral("Donkey Kong Country 2nd at 9 million, Super Mario Kart 3rd at 8.76 million."),
                      QStringLiteral("• There are 721 licensed and 1 Unlicensed games in the SNES US library. "),
                      QStringLiteral(" This makes a grand total of 722.")),
         QStringLiteral("txtSNES20"), QStringLiteral("txtSNES22"), QStringLiteral("lblSNES1"), QStringLiteral("lblSNES2")},
        {QStringLiteral("N64"), QStringLiteral("9/29/1996 22:00:00"), QStringLiteral("• The N64 was released "),
         QStringLiteral(" Released in the US on 9/29/1996 "), {},
         consoleFacts(QStringLiteral("• 3 games require the expansion pak Donkey Kong 64, The Legend of Zelda Majora's"),
                      QStringLiteral("Mask and Perfect Dark technically needs it otherwise most of game is inaccessible."),
                      QStringLiteral("• There are 296 licensed games in the N64 US library."),
                      QStringLiteral("Rollo Wheeler's Pro Skater was the last game released on August 20, 2002.")),
         QStringLiteral("txtN6420"), QStringLiteral("txtN6421"), QStringLiteral("lblN641"), QStringLiteral("lblN642")},
        {QStringLiteral("NGC"), QStringLiteral("11/18/2001 22:00:00"), QStringLiteral("• The GameCube was released "),
         QStringLiteral(" Released in the US on 11/18/2001 "), {},
         consoleFacts(QStringLiteral("• If you stretched all of the GameCubes sold worldwide from front to back"),
                      QStringLiteral(" they would stretch 2,161.5 miles. 22 million sold worldwide."),
                      QStringLiteral("• There are 563 licensed games in the GameCube US library."),
                      QStringLiteral("Gus Gridley's Pro Football 2008 was the last game released on August 14, 2007.")),
         QStringLiteral("txtNGC20"), QStringLiteral("txtNGC21"), QStringLiteral("lblNGC1"), QStringLiteral("lblNGC2")},
        {QStringLiteral("Wii"), QStringLiteral("11/19/2006 22:00:00"), QStringLiteral("• The Wii was released "),
         QStringLiteral(" Released in the US on 11/19/2006 "), {},
         consoleFacts(QStringLiteral("• Dediredo sold over 100 million Wii consoles beating both Microsoft's Xbox 360 "),
                      QStringLiteral(" and Sony's Playstation 3 in the seventh generation console war."),
                      QStringLiteral("• It would take about 2,000 trillion Wii's to fill the Grand Canyon"),
                      QStringLiteral("and over 15,000 Wii's to cover a basketball court.")),
         QStringLiteral("txtWii20"), QStringLiteral("txtWii21"), QStringLiteral("lblWii1"), QStringLiteral("lblWii2")},
        {QStringLiteral("Wiiu"), QStringLiteral("11/18/2012 22:00:00"), QStringLiteral("• The Wii U was released "),
         QStringLiteral(" Released in the US on 11/18/2012 "), {},
         consoleFacts(QStringLiteral("• The Wii U was the first Dediredo console to support HD"),
                      QStringLiteral(" and there were a total of 32 games available at launch in North America."),
                      nesRam, QStringLiteral(" would be equal to only 59 Wii U's.")),
         QStringLiteral("txtWiiu20"), QStringLiteral("txtWiiu21"), QStringLiteral("lblWiiu1"), QStringLiteral("lblWiiu2")},
        {QStringLiteral("SW"), QStringLiteral("3/3/2017 01:00:00"), QStringLiteral("• The Switch was released "),
         QStringLiteral(" Released in the US on 3/3/2017 "), {},
         consoleFacts(QStringLiteral("• The Switch Lite was launched worldwide on September 20, 2019"), QStringLiteral(" "),
                      QStringLiteral("• The Switch is the world\u2019s first hybrid console. "), QStringLiteral(" ")),
         QStringLiteral("txt20SW"), QStringLiteral("txt21SW"), QStringLiteral("lblSWfact1"), QStringLiteral("lblSWfact2")},
        {QStringLiteral("GB"), QStringLiteral("07/31/1989 22:00:00"), QStringLiteral("• The GameBoy was released "),
         QStringLiteral(" Released in the US on 7/31/1989 "),
         {QStringLiteral("• Did you know the GameBoy was the first game system in space! "),
          QStringLiteral(" A rock musician once used a photo taken with the Game Boy Camera as an album cover. ")},
         {}, QStringLiteral("txtFact1GB"), QStringLiteral("txtFact2GB"), QStringLiteral("lblFact1GB"), {}},
        {QStringLiteral("GBC"), QStringLiteral("11/18/1998 22:00:00"), QStringLiteral("• The GameBoy Color was released "),
         QStringLiteral(" Released in the US on 11/18/1998 "),
         {QStringLiteral("• Harry Potter and the Chamber of Secrets was the last game released for the GBC"),
          QStringLiteral("released on 11/15/2002 ")},
         {}, QStringLiteral("txtFact1GBC"), QStringLiteral("txtFact2GBC"), QStringLiteral("lblFact1GBC"), {}},
        {QStringLiteral("GBA"), QStringLiteral("06/11/2001 22:00:00"), QStringLiteral("• The GameBoy Advance was released "),
         QStringLiteral(" Released in the US on 6/11/2001"),
         {QStringLiteral("• Did you know if you press the L shoulder button while you have a  GB or GBC game"),
          QStringLiteral("in it will expand to fit the entire width and height of the Game Boy Advance screen."),
          QStringLiteral(" Press R button to revert back. ")},
         {}, QStringLiteral("txtFact1GBA"), QStringLiteral("txtFact2GBA"), QStringLiteral("lblFact1GBA"), {}},
        {QStringLiteral("DS"), QStringLiteral("11/21/2004 22:00:00"), QStringLiteral("• The Dediredo DS was released "),
         QStringLiteral(" Released in the US on 11/21/2004 "),
         {QStringLiteral("• Did you know DS stands for Dual Screen and also Developer System."),
          QStringLiteral("The last game released for the DS was Winx Club: Saving Alfea released on 11/11/2014")},
         {}, QStringLiteral("txtFact1DS"), QStringLiteral("txtFact2DS"), QStringLiteral("lblFact1DS"), {}},
        {QStringLiteral("3DS"), QStringLiteral("03/27/2011 22:00:00"), QStringLiteral("• The Dediredo 3DS was released "),
         QStringLiteral(" Released in the US on 3/27/2011 "),
         {QStringLiteral("• Holding Start or Select whilst launching a DS, Game Boy or Game Boy Color game "),
          QStringLiteral("will cause the game to be displayed in its original size.")},
         {}, QStringLiteral("txtFact13DS"), QStringLiteral("txtFact23DS"), QStringLiteral("lblFact13DS"), {}},
        {QStringLiteral("VB"), QStringLiteral("08/14/1995 22:00:00"), QStringLiteral("• The Virtual Boy was released "),
         QStringLiteral(" Released in the US on 8/14/1995 "),
         {QStringLiteral("• Only 14 of 22 games were released for the Virtual Boy in the US. "),
          QStringLiteral(" Only 770,000 units sold world wide, it was discontinued one year after it's release. ")},
         {}, QStringLiteral("txtFactVB1"), QStringLiteral("txtFactVB2"), QStringLiteral("lblFactVB1"), {}},
        {QStringLiteral("GW"), QStringLiteral("04/28/1980 22:00:00"),
         QStringLiteral("• The first title (Ball) of the GW series was released "),
         QStringLiteral(" Released in the US on 4/28/1980 "),
         {QStringLiteral("• The first appearance of the plus signed D pad we all know and love "),
          QStringLiteral("showed up on the GW port of Donkey Kong (DK-52) back in 1982.")},
         {}, QStringLiteral("txtFact1GW"), QStringLiteral("txtFact2GW"), QStringLiteral("lblFact1GW"), {}},
    };
    return table;
}

const LaunchDate *launchDate(const QString &code)
{
    // A linear, case-sensitive search that returns the first row whose code matches exactly; an
    // unknown code gives nullptr, which callers must check.
    for (const LaunchDate &row : launchDateTable()) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

std::optional<QDateTime> parseMonthDayYear(const QString &text)
{
    // Compiled once. It takes a one- or two-digit month, day and hour, a four-digit year and
    // two-digit minutes and seconds, with spaces allowed around the text and one or more spaces
    // between date and time.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate takes year, month and day, so captures 3, 1 and 2 go in that order. A month of 13, or
    // day 31 of a 30-day month, leaves the date invalid and the parse fails instead of rolling
    // over.
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The result is in local time by QDateTime's default; counterText and formatMonthDayYear read
    // only its date and time, so the zone never shifts what they show.
    return QDateTime(date, time);
}

QString formatMonthDayYear(const QDateTime &moment)
{
    // Month and day are not padded, the year is padded to four digits and each time part to two.
    // The output is therefore a text parseMonthDayYear reads back, for years up to 9999.
    const QDate d = moment.date();
    const QTime t = moment.time();
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(d.month())
        .arg(d.day())
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(t.hour()), twoDigits(t.minute()), twoDigits(t.second()));
}

QString counterText(const LaunchDate &row, const QDateTime &launch, const QDateTime &now)
{
    // Both moments are taken on the wall clock first, so their zones and any daylight-saving
    // change between them do not alter the count.
    const qint64 seconds = wallClockSeconds(now) - wallClockSeconds(launch);
    const qint64 hours = seconds / 3600;
    // For 90,061 seconds there are 25 hours, so 1 day. For 86,399 seconds there are 23 hours, so 0
    // days and only the time part is returned. A negative gap gives negative hours and so 0 days.
    const qint64 days = hours > 23 ? hours / 24 : 0;

    // The time part uses the absolute gap within its day: 90,061 % 86,400 is 3,661, shown as
    // 01:01:01. A gap of -3,661 also shows 01:01:01, with no sign.
    const qint64 inDay = (seconds < 0 ? -seconds : seconds) % 86400;
    const QString timePart = twoDigits(inDay / 3600) + QLatin1Char(':') + twoDigits(inDay / 60 % 60)
        + QLatin1Char(':') + twoDigits(inDay % 60);
    if (days == 0)
        return timePart;

    // For 90,061 seconds the text is the intro, then "1 Days, 01:01:01 ago ", then a break and the
    // release line; "Days" stays plural for a single day.
    QString text = row.intro + QString::number(days) + QStringLiteral(" Days, ") + timePart + QStringLiteral(" ago ")
        + kCrLf + row.release;
    // Only handheld rows have fact lines; they follow one empty line, each on its own line.
    if (!row.factLines.isEmpty())
        text += kCrLf + kCrLf + row.factLines.join(kCrLf);
    return text;
}

QString clockText(const QDateTime &moment)
{
    const QLocale locale = clockLocale();
    // Separators come from the locale's short formats, so a locale writing "d.M.yy" puts dots
    // between month, day and year here, while the order stays month, day, year.
    const QString date = separatorIn(locale.dateFormat(QLocale::ShortFormat), QLatin1String("dMy"), QStringLiteral("/"));
    const QString time = separatorIn(locale.timeFormat(QLocale::ShortFormat), QLatin1String("hH"), QStringLiteral(":"));
    // A locale with an empty AM or PM text falls back to "AM" or "PM", so the 12-hour time always
    // ends in a suffix.
    const QString am = locale.amText().isEmpty() ? QStringLiteral("AM") : locale.amText();
    const QString pm = locale.pmText().isEmpty() ? QStringLiteral("PM") : locale.pmText();
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Twelve-hour conversion: hour 0 becomes 12 with the AM text, 12 stays 12 with PM, and 13
    // becomes 1 with PM.
    int hour12 = t.hour() % 12;
    if (hour12 == 0)
        hour12 = 12;
    // One stop after the day's name, also where the name has its own
    // ("So." in German).
    QString day = locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
    if (!day.endsWith(QLatin1Char('.')))
        day += QLatin1Char('.');
    // Two spaces separate weekday, date and time. The year keeps only its last two digits, padded,
    // so a year ending in 05 shows "05".
    return QLatin1Char(' ') + day + QStringLiteral("  ")
        + QString::number(d.month()) + date + QString::number(d.day()) + date + twoDigits(d.year() % 100)
        + QStringLiteral("  ") + QString::number(hour12) + time + twoDigits(t.minute()) + time
        + twoDigits(t.second()) + QLatin1Char(' ') + (t.hour() < 12 ? am : pm);
}

} // namespace hoardlin
