/*
 * Checks three helpers used before a list is replaced. LinesLackingIn counts the lines of the list
 * that the replacement does not hold, matching by how many times each line occurs, and keeps the
 * first three in the list's order. LinesLackingText turns that result into the paragraph a
 * question shows, and ChangedAgainText explains why a question is shown again. A list given as a
 * string is split at CR LF or a lone CR, while a QStringList is taken line by line as given. The
 * tests compare exact counts, lists and wording.
 */
#include <QtTest>

#include "collection/LinesLacking.h"

using namespace hoardlin;

// The lines of a list that other content would drop, and the words that
// name them in a question.
class TestLinesLacking : public QObject {
    Q_OBJECT
private slots:
    void countsEachLineAsAnEntry_data();
    void countsEachLineAsAnEntry();
    void aLongListIsCountedWhole();
    void namesUpToThreeLines_data();
    void namesUpToThreeLines();
    void saysWhyAQuestionComesAgain_data();
    void saysWhyAQuestionComesAgain();
};

void TestLinesLacking::countsEachLineAsAnEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QStringList>("first");
    QTest::newRow("the same lines in another order") << "B\r\nA\r\n" << "A\r\nB\r\n" << qsizetype(0) << QStringList{};
    QTest::newRow("more lines in the replacement") << "A\r\n" << "A\r\nB\r\n" << qsizetype(0) << QStringList{};
    // Lines are matched by count, not just presence: two As against one leave one A lacking.
    QTest::newRow("held twice, replaced by one") << "A\r\nA\r\nB\r\n" << "A\r\nB\r\n" << qsizetype(1)
                                                 << QStringList{"A"};
    QTest::newRow("a blank line is a line") << "A\r\n\r\nB\r\n" << "A\r\nB\r\n" << qsizetype(1) << QStringList{""};
    QTest::newRow("case and blanks tell lines apart")
        << "Zelda\r\nzelda \r\n" << "zelda\r\n" << qsizetype(2) << QStringList{"Zelda", "zelda "};
    // E, D, C and B are lacking, 4 in all; first keeps the first three in list order, unsorted.
    QTest::newRow("the first three in the list's order")
        << "E\r\nD\r\nA\r\nC\r\nB\r\n" << "A\r\n" << qsizetype(4) << QStringList{"E", "D", "C"};
    QTest::newRow("a last line without its end") << "A\r\nB" << "A\r\nB\r\n" << qsizetype(0) << QStringList{};
    // The string splits into "A" and "B\nC"; the replacement holds B and C apart, so "B\nC" is the
    // one line lacking.
    QTest::newRow("a CR alone ends a line, an LF alone does not")
        << "A\rB\nC\r\n" << "A\r\nB\r\nC\r\n" << qsizetype(1) << QStringList{"B\nC"};
    QTest::newRow("an empty list") << "" << "A\r\n" << qsizetype(0) << QStringList{};
    QTest::newRow("nothing in its place") << "A\r\nB\r\n" << "" << qsizetype(2) << QStringList{"A", "B"};
}

void TestLinesLacking::countsEachLineAsAnEntry()
{
    QFETCH(QString, list);
    QFETCH(QString, replacement);
    QFETCH(qsizetype, count);
    QFETCH(QStringList, first);
    const LinesLacking lacking = LinesLackingIn(list, replacement);
    QCOMPARE(lacking.count, count);
    QCOMPARE(lacking.first, first);
}

void TestLinesLacking::aLongListIsCountedWhole()
{
    // The longest list a page holds, against a copy that lacks every
    // hundredth line and holds one of two equal lines once.
    QStringList list;
    QStringList replacement;
    // Indices 32000 to 32766 repeat the lines of 0 to 766. Those with i % 100 == 7, from 7 to
    // 32707, are left out of the replacement: 328 indices, and the count includes both copies
    // where a left-out line repeats, such as Game 7 at 7 and 32007.
    for (int i = 0; i < 32767; ++i) {
        const QString line = QStringLiteral("Game %1 | Cart Only").arg(i % 32000);
        list << line;
        if (i % 100 != 7)
            replacement << line;
    }
    // Reversing shows that the replacement's order does not matter.
    std::reverse(replacement.begin(), replacement.end());
    const LinesLacking lacking = LinesLackingIn(list, replacement);
    QCOMPARE(lacking.count, qsizetype(328));
    QCOMPARE(lacking.first, (QStringList{"Game 7 | Cart Only", "Game 107 | Cart Only", "Game 207 | Cart Only"}));
}

void TestLinesLacking::namesUpToThreeLines_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("words");
    QTest::newRow("none") << QStringList{"A"} << QString();
    // Exactly one lacking line takes the singular "line" and no "among them".
    QTest::newRow("one") << QStringList{"A", "Zelda"}
                         << "NES.txt holds 1 line that this copy does not:\nZelda\n\n";
    // Blank lines come after the others: they never take the rows first.
    QTest::newRow("three, a blank one among them")
        << QStringList{"A", "Zelda", "", "Metroid"}
        << "NES.txt holds 3 lines that this copy does not:\nZelda\nMetroid\n(a blank line)\n\n";
    // Six are lacking; the two non-blank lines are named before any blank one though blanks lead
    // the list, and the other 3 are only counted.
    QTest::newRow("blank ones first, then two more")
        << QStringList{"", "", "   ", "", "Zelda", "Metroid"}
        << "NES.txt holds 6 lines that this copy does not, among them:\nZelda\nMetroid\n(a blank line)\n"
           "\u2026and 3 more.\n\n";
    // With only blanks, they are named in list order: an empty line as "(a blank line)", a line of
    // spaces by its count of them.
    QTest::newRow("blank ones alone") << QStringList{"", "", "  ", ""}
                                      << "NES.txt holds 4 lines that this copy does not, among them:\n"
                                         "(a blank line)\n(a blank line)\n(2 blanks)\n\u2026and 1 more.\n\n";
    QTest::newRow("five") << QStringList{"V", "W", "X", "Y", "Z"}
                          << "NES.txt holds 5 lines that this copy does not, among them:\nV\nW\nX\n\u2026and 2 more.\n\n";
    const QString longLine = QStringLiteral("\u2022 Teenage Mutant Ninja Turtles II: The Arcade Game | Ultra Games | "
                                            "Dec. 1990 | Cart & Manual | Dediredo | Dec. 19, 2026");
    QTest::newRow("a long one, named whole")
        << QStringList{longLine} << "NES.txt holds 1 line that this copy does not:\n" + longLine + "\n\n";
    // One row for each line it counts, and every row seen.
    QTest::newRow("an LF inside a line, a tab, blanks alone")
        << QStringList{"A", "Zelda\nII", "\tMetroid ", "   "}
        << "NES.txt holds 3 lines that this copy does not:\nZelda\u240aII\n\u2409Metroid \n(3 blanks)\n\n";
    QTest::newRow("a blank alone") << QStringList{" "} << "NES.txt holds 1 line that this copy does not:\n(1 blank)\n\n";
    // Control characters are shown as their Unicode control pictures, so each stays visible on its
    // row.
    QTest::newRow("other control characters")
        << QStringList{QStringLiteral("Zelda\x7f\x0b") + QChar(0)}
        << "NES.txt holds 1 line that this copy does not:\nZelda\u2421\u240b\u2400\n\n";
    // With the LF replaced, the 79 x's and II stay on one row, not cut short.
    QTest::newRow("an LF in a long line, named whole")
        << QStringList{QString(79, u'x') + "\nII"}
        << "NES.txt holds 1 line that this copy does not:\n" + QString(79, u'x') + "\u240aII\n\n";
}

void TestLinesLacking::namesUpToThreeLines()
{
    QFETCH(QStringList, list);
    QFETCH(QString, words);
    // Each list is compared against a replacement holding only "A", so "A" is never named.
    QCOMPARE(LinesLackingText(QStringLiteral("NES.txt"), LinesLackingIn(list, QStringList{"A"}),
                              QStringLiteral("this copy")),
             words);
}

void TestLinesLacking::saysWhyAQuestionComesAgain_data()
{
    QTest::addColumn<int>("again");
    QTest::addColumn<QString>("words");
    QTest::newRow("asked the first time") << 0 << QString();
    // The first and second repeat share one wording; from the third on, the text gives the count
    // and blames another program.
    const QString changed = QStringLiteral("NES.txt was changed again while this question was open, so it stays as the other program left it.\n\n");
    QTest::newRow("once again") << 1 << changed;
    QTest::newRow("twice") << 2 << changed;
    QTest::newRow("the third time in a row")
        << 3
        << "NES.txt was changed again while this question was open, 3 times in a row, so it stays as it was left: "
           "another program keeps changing it.\n\n";
}

void TestLinesLacking::saysWhyAQuestionComesAgain()
{
    QFETCH(int, again);
    QFETCH(QString, words);
    QCOMPARE(ChangedAgainText(QStringLiteral("NES.txt"), again), words);
}

QTEST_GUILESS_MAIN(TestLinesLacking)
#include "tst_lineslacking.moc"
