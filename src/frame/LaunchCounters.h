#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace hoardlin {

// One platform's launch moment, the texts of its launch counter and its facts,
// and the names of the controls that show them on the page's "Fun Facts" tab.
struct LaunchDate {
    QString code;          // the page's platform code
    QString launch;        // the launch moment, month/day/year and 24-hour time
    QString intro;         // counter text before the days
    QString release;       // the line under the days
    QStringList factLines; // handhelds: lines that end the counter text
    QString factText;      // home consoles: the fixed fact label text
    QString launchBoxName;
    QString nowBoxName;
    QString counterLabelName;
    QString factLabelName; // empty on handhelds
};

// Fourteen rows, consoles then handhelds, each window in tab order.
const QList<LaunchDate> &launchDateTable();
const LaunchDate *launchDate(const QString &code);

// Launch and now texts are always month/day/year with a 24-hour time,
// whatever the user's regional settings ("7/31/1989 22:00:00" and
// "07/31/1989 22:00:00" both read). The moment is a wall-clock one.
std::optional<QDateTime> parseMonthDayYear(const QString &text);
QString formatMonthDayYear(const QDateTime &moment);

// The counter: days, hours, minutes and seconds from launch to now, counted
// on the wall clock (every day 86,400 seconds), in a 64-bit count. Under one
// whole day (or before the launch) the "hh:mm:ss" part alone.
QString counterText(const LaunchDate &row, const QDateTime &launch, const QDateTime &now);

// The home tab's clock: " ddd.  m/d/yy  h:mm:ss AM", with the weekday name,
// the date and time separators and the AM and PM texts of the current
// locale (those of the United States under a C locale); a weekday name that
// ends in a stop of its own gets no second one.
QString clockText(const QDateTime &moment);

} // namespace hoardlin
