#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace hoardlin {

// The lines of a list that other content put in its place would drop, and
// how a question whose Yes puts it there names them.
//
// Lines count as entries: a line the list holds twice and the other content
// once is one line lacking; a blank line is a line like any other.
struct LinesLacking {
    qsizetype count = 0;
    // The first of them in the list's order, at most kLinesNamed: blank
    // ones (empty, or of blanks alone) only after the others.
    QStringList first;
    static constexpr qsizetype kLinesNamed = 3;
};

// The lines of `list` that `replacement` lacks (a hash of the replacement's
// lines, then one pass over the list's).
// The lines of any of `versions` that `now` lacks, counted as entries (a
// line two versions hold twice and `now` once is one line), in the order
// the versions first hold them.
QStringList LinesLackingInAny(const QList<QStringList> &versions, const QStringList &now);

LinesLacking LinesLackingIn(const QStringList &list, const QStringList &replacement);
// The same of two texts, each split into lines as a list file is read.
LinesLacking LinesLackingIn(const QString &listText, const QString &replacementText);

// The words that name them, a paragraph of their own ending in a blank line:
// "NES.txt holds 5 lines that this copy does not, among them:" and the lines,
// each on one row of its own however it is made: "(a blank line)" for an
// empty one, "(3 blanks)" for one of blanks alone, and a control character
// in it (an LF, a tab) as its picture ("␊", "␉"); nothing where it lacks
// none.
// `list` is the list's file name, `replacement` what would take its place
// ("this copy", "what is shown here").
QString LinesLackingText(const QString &list, const LinesLacking &lacking, const QString &replacement);
// The same where several files hold them together ("The copies hold 3
// lines that NES.txt does not: …").
QString LinesLackingTextOfMany(const QString &files, const LinesLacking &lacking, const QString &replacement);
// The same for the lines another program dropped by building its version
// on a save's new one in the moment it stood in the list's place (see
// Asked::builtOver): "NES.txt held 1 line before this save that neither it
// nor what is shown here holds now: …", and the lines.
QString LinesBuiltOverText(const QString &list, const LinesLacking &builtOver, const QString &replacement);

// After the tries of an add or a save (`what`: "add", "save") ended without
// writing, a write of theirs taken back: the words that name the lines the
// list held meanwhile and lacks now ("NES.txt lacks 1 line that it held
// while this add was tried: …", and the lines; another program may have
// dropped them by building on the write's version), and the copy they were
// kept in (`copy`), or, where none could be made, why (`unkept`).
QString LinesKeptAsideText(const QString &list, const LinesLacking &kept, const QString &what,
                           const std::optional<QString> &copy, const QString &unkept);

// The words that open a question asked again because its list was changed
// while it stood (`again` times in a row), a paragraph of their own; nothing
// where it is asked the first time. From the third time on, they say that
// another program keeps changing it.
QString ChangedAgainText(const QString &list, int again);
// From how many times in a row a question comes back another program is
// told to keep changing its list.
constexpr int kKeepsChanging = 3;

} // namespace hoardlin
