#include "collection/LinesLacking.h"

#include <QDir>
#include <QHash>

#include <algorithm>

#include "collection/CollectionFile.h"

namespace hoardlin {

namespace {

// Whether a line is blank: empty, or of blanks alone.
bool isBlankLine(const QString &line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.category() == QChar::Separator_Space; });
}

// A line is named whole (the question that shows it wraps it, and cuts it
// only where the screen cannot hold it), on one row of its own, seen
// whatever it holds, so that the rows under a count are as many as it says:
// an empty line, and one of blanks alone, say what they are; a control
// character (an LF, which does not end a line, a tab, and the like) shows
// as its picture ("␊", "␉").
QString shown(const QString &line)
{
    if (line.isEmpty())
        return QStringLiteral("(a blank line)");
    if (isBlankLine(line))
        return line.size() == 1 ? QStringLiteral("(1 blank)") : QStringLiteral("(%1 blanks)").arg(line.size());
    QString row = line;
    for (QChar &c : row) {
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7f)
            c = QChar(0x2421);
    }
    return row;
}

} // namespace

QStringList LinesLackingInAny(const QList<QStringList> &versions, const QStringList &now)
{
    QHash<QString, qsizetype> held;
    for (const QString &line : now)
        ++held[line];
    QHash<QString, qsizetype> lacking;
    QStringList lines;
    for (const QStringList &version : versions) {
        QHash<QString, qsizetype> seen;
        for (const QString &line : version) {
            const qsizetype count = ++seen[line];
            if (count > held.value(line) && count - held.value(line) > lacking.value(line)) {
                lacking[line] = count - held.value(line);
                lines.append(line);
            }
        }
    }
    return lines;
}


LinesLacking LinesLackingIn(const QStringList &list, const QStringList &replacement)
{
    QHash<QString, qsizetype> held;
    held.reserve(replacement.size());
    for (const QString &line : replacement)
        ++held[line];
    LinesLacking lacking;
    // Blank lines are named after the others, so that they never hide a
    // line that says what it is.
    QStringList blanks;
    for (const QString &line : list) {
        const auto it = held.find(line);
        if (it != held.end() && *it > 0) {
            --*it;
            continue;
        }
        ++lacking.count;
        QStringList &named = isBlankLine(line) ? blanks : lacking.first;
        if (named.size() < LinesLacking::kLinesNamed)
            named << line;
    }
    lacking.first += blanks.mid(0, LinesLacking::kLinesNamed - lacking.first.size());
    return lacking;
}

LinesLacking LinesLackingIn(const QString &listText, const QString &replacementText)
{
    return LinesLackingIn(SplitCollectionLines(listText), SplitCollectionLines(replacementText));
}

namespace {

// The paragraph that names the lines: `opening`, given their count in words
// (%1) and how the rows that follow are introduced (%2), then a row each.
QString namedLines(const QString &opening, const LinesLacking &lacking)
{
    if (lacking.count == 0)
        return {};
    const QString lines = lacking.count == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lacking.count);
    QString text = QString(opening)
                       .replace(QLatin1String("%1"), lines)
                       .replace(QLatin1String("%2"), lacking.count > lacking.first.size() ? QStringLiteral(", among them:")
                                                                                          : QStringLiteral(":")) +
        QLatin1Char('\n');
    for (const QString &line : lacking.first)
        text += shown(line) + QLatin1Char('\n');
    if (lacking.count > lacking.first.size())
        text += QStringLiteral("%1and %2 more.\n").arg(QChar(0x2026)).arg(lacking.count - lacking.first.size());
    return text + QLatin1Char('\n');
}

} // namespace

QString LinesLackingText(const QString &list, const LinesLacking &lacking, const QString &replacement)
{
    return namedLines(list + QStringLiteral(" holds %1 that ") + replacement + QStringLiteral(" does not%2"), lacking);
}

QString LinesBuiltOverText(const QString &list, const LinesLacking &builtOver, const QString &replacement)
{
    return namedLines(list + QStringLiteral(" held %1 before this save that neither it nor ") + replacement +
                          QStringLiteral(" holds now: another program built its version on the one saved from "
                                         "here, which stood in its place for a moment%2"),
                      builtOver);
}

QString LinesKeptAsideText(const QString &list, const LinesLacking &kept, const QString &what,
                           const std::optional<QString> &copy, const QString &unkept)
{
    if (kept.count == 0)
        return {};
    const bool one = kept.count == 1;
    const QString text =
        namedLines(list + QStringLiteral(" lacks %1 that it held while this ") + what + QStringLiteral(" was tried%2"),
                   kept) +
        QStringLiteral("Another program may have dropped %1 by building its version on one that this %2 put in the "
                       "list's place for a moment, before that one was taken back.")
            .arg(one ? QStringLiteral("it") : QStringLiteral("them"), what);
    if (copy)
        return text + QStringLiteral(" So %1 kept, with the list as it stands now, in a copy:\n%2\nThe next start "
                                     "offers it back.")
                          .arg(one ? QStringLiteral("it is") : QStringLiteral("they are"),
                               QDir::toNativeSeparators(*copy));
    return text + QStringLiteral(" %1 could not be kept in a copy:\n%2\nAdd %3 to the list again yourself.")
                      .arg(one ? QStringLiteral("It") : QStringLiteral("They"), unkept,
                           one ? QStringLiteral("it") : QStringLiteral("them"));
}

QString ChangedAgainText(const QString &list, int again)
{
    if (again <= 0)
        return {};
    if (again < kKeepsChanging)
        return QStringLiteral("%1 was changed again while this question was open, so it stays as the other "
                              "program left it.\n\n")
            .arg(list);
    return QStringLiteral("%1 was changed again while this question was open, %2 times in a row, so it stays as "
                          "it was left: another program keeps changing it.\n\n")
        .arg(list)
        .arg(again);
}

QString LinesLackingTextOfMany(const QString &files, const LinesLacking &lacking, const QString &replacement)
{
    return namedLines(files + QStringLiteral(" hold %1 that ") + replacement + QStringLiteral(" does not%2"), lacking);
}

} // namespace hoardlin
