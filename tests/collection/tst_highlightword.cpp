/*
 * Checks HighlightWord, which finds each case-sensitive occurrence of a word in a QTextEdit, makes
 * it bold and coloured (or only bold when no colour is given), and returns the hit count. Results
 * are read back through styleMask, which gives one letter per document position. Other tests cover
 * the caret after a search, a later start position and thousands of hits.
 */
#include <QtTest>

#include <QTextEdit>

#include "collection/HighlightWord.h"

using namespace hoardlin;

namespace {

// One letter per character of the view: '.' plain, 'b' bold with the default
// colour, 'C' bold and coloured.
QString styleMask(QTextEdit &view)
{
    QString mask;
    QTextCursor c(view.document());
    // characterCount includes the paragraph separator a document always ends with, so the loop
    // stops one short; an empty view gives an empty mask.
    const int n = view.document()->characterCount() - 1;
    for (int i = 0; i < n; ++i) {
        if (view.document()->characterAt(i) == QChar::ParagraphSeparator) {
            mask += QLatin1Char('.'); // a line end carries no style of its own
            continue;
        }
        // With the anchor at i and the position at i + 1, charFormat reports the format of
        // character i alone.
        c.setPosition(i);
        c.setPosition(i + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = c.charFormat();
        const bool bold = f.fontWeight() == QFont::Bold;
        // An uncoloured hit has bold weight but no foreground brush at all, which is what tells
        // 'b' from 'C'.
        const bool coloured = f.hasProperty(QTextFormat::ForegroundBrush);
        mask += !bold ? QLatin1Char('.') : (coloured ? QLatin1Char('C') : QLatin1Char('b'));
    }
    return mask;
}

} // namespace

class TestHighlightWord : public QObject {
    Q_OBJECT
private slots:
    void styles_data();
    void styles();
    void caretRules();
    void startPositionIsHonouredAndAdvanced();
    void manyHitsOnLongText();
};

void TestHighlightWord::styles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("mask");

    QTest::newRow("complete inside asterisks") << "a | * Complete *" << "Complete" << true << 1
                                               << "......CCCCCCCC..";
    QTest::newRow("lower case stays plain") << "sealed Sealed" << "Sealed" << true << 1 << ".......CCCCCC";
    QTest::newRow("bar is bold only") << "a | b | c" << "|" << false << 2 << "..b...b..";
    QTest::newRow("inside a title") << "Sealedville" << "Sealed" << true << 1 << "CCCCCC.....";
    // After a hit the search resumes past its end, so "aaaa" gives hits at 0 and 2: two, not
    // three.
    QTest::newRow("no overlap") << "aaaa" << "aa" << true << 2 << "CCCC";
    // setPlainText makes the CR LF pair one paragraph separator, so the mask has 9 + 1 + 9
    // letters.
    QTest::newRow("across lines") << "Cart Only\r\nCart Only" << "Cart Only" << true << 2
                                  << "CCCCCCCCC.CCCCCCCCC";
    QTest::newRow("other kind's word stays plain") << "Disc Only" << "Cart Only" << true << 0 << ".........";
    QTest::newRow("empty view") << "" << "Sealed" << true << 0 << "";
}

void TestHighlightWord::styles()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(bool, coloured);
    QFETCH(int, count);
    QFETCH(QString, mask);
    QTextEdit view;
    view.setPlainText(text);
    const QString before = view.toPlainText();
    int start = 0;
    QCOMPARE(HighlightWord(&view, word, start, coloured ? std::optional<QColor>(kWordOrange) : std::nullopt), count);
    QCOMPARE(styleMask(view), mask);
    // Highlighting may change formats only; the plain text must come back unchanged.
    QCOMPARE(view.toPlainText(), before);
}

void TestHighlightWord::caretRules()
{
    QTextEdit view;
    view.setPlainText("x | Cart Only\r\ny | Cart Only | * Sealed *");
    QTextCursor c = view.textCursor();
    c.setPosition(2);
    c.setPosition(5, QTextCursor::KeepAnchor);
    view.setTextCursor(c);

    int start = 0;
    QCOMPARE(HighlightWord(&view, "Cart & Box", start, kWordYellow), 0);
    QCOMPARE(view.textCursor().anchor(), 2); // nothing found: selection untouched
    QCOMPARE(view.textCursor().position(), 5);

    start = 0;
    QCOMPARE(HighlightWord(&view, "Cart Only", start, kWordRed), 2);
    // Plain-text indexes equal document positions here because each line end takes one position in
    // both.
    const int lastHit = int(view.toPlainText().lastIndexOf("Cart Only"));
    QCOMPARE(view.textCursor().position(), lastHit);
    QVERIFY(!view.textCursor().hasSelection());
}

void TestHighlightWord::startPositionIsHonouredAndAdvanced()
{
    QTextEdit view;
    view.setPlainText("ab ab ab");
    int start = 4; // 1-based: the search begins at the second "ab"
    QCOMPARE(HighlightWord(&view, "ab", start, kWordGreen), 2);
    // 4 means index 3; hits fall at indices 3 and 6, and start ends at 7 + 2 = 9, the 1-based
    // position after the last hit.
    QCOMPARE(start, 9); // just after the last occurrence
    QCOMPARE(styleMask(view), QStringLiteral("...CC.CC"));
}

void TestHighlightWord::manyHitsOnLongText()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("\u2022 Game %1 | Company | 1990 | * Sealed *\r\n").arg(i);
    QTextEdit view;
    view.setPlainText(text);
    int start = 0;
    // Each line holds three bars and one "Sealed", so 5000 lines give 15000 and 5000 hits.
    QCOMPARE(HighlightWord(&view, "|", start, std::nullopt), 15000);
    start = 0;
    QCOMPARE(HighlightWord(&view, "Sealed", start, kWordOrange), 5000);
}

QTEST_MAIN(TestHighlightWord)
#include "tst_highlightword.moc"
