#include <QtTest>

#include <QTextEdit>

#include "PageTestSupport.h"
#include "pages/CollectionView.h"
#include "pages/ViewColouring.h"

using namespace hoardlin;

namespace {

const QStringList kNesWords = {"Cart Only", "Cart & Manual", "Cart & Box", "Complete", "|", "Sealed"};

// One letter per character of the view as shown: '.' plain, 'b' bold with
// the default colour, else the first letter of the colour (R red, B blue,
// Y yellow, G green, O orange). A line end shows as '/'.
QString styleMask(QTextEdit &view)
{
    QString mask;
    const QTextDocument *document = view.document();
    const int n = document->characterCount() - 1;
    for (int i = 0; i < n; ++i) {
        if (document->characterAt(i) == QChar::ParagraphSeparator) {
            mask += QLatin1Char('/');
            continue;
        }
        const QTextCharFormat f = test::shownFormatAt(document, i);
        if (f.fontWeight() != QFont::Bold) {
            mask += QLatin1Char('.');
            continue;
        }
        if (!f.hasProperty(QTextFormat::ForegroundBrush)) {
            mask += QLatin1Char('b');
            continue;
        }
        const QColor c = f.foreground().color();
        mask += c == kWordRed      ? QLatin1Char('R')
                : c == kWordBlue   ? QLatin1Char('B')
                : c == kWordYellow ? QLatin1Char('Y')
                : c == kWordGreen  ? QLatin1Char('G')
                : c == kWordOrange ? QLatin1Char('O')
                                   : QLatin1Char('?');
    }
    return mask;
}

// The same for the line of a layout as it is shown, with the text an input
// method is composing inside it; an underlined character shows as '_'.
QString layoutMask(const QTextLayout *layout, const QString &line)
{
    QString shown = line;
    shown.insert(layout->preeditAreaPosition(), layout->preeditAreaText());
    QString mask;
    for (int i = 0; i < shown.size(); ++i) {
        QTextCharFormat f;
        for (const QTextLayout::FormatRange &r : layout->formats()) {
            if (i >= r.start && i < r.start + r.length)
                f.merge(r.format);
        }
        const QColor c = f.foreground().color();
        mask += f.fontUnderline()                ? QLatin1Char('_')
                : f.fontWeight() != QFont::Bold  ? QLatin1Char('.')
                : !f.hasProperty(QTextFormat::ForegroundBrush) ? QLatin1Char('b')
                : c == kWordRed                  ? QLatin1Char('R')
                : c == kWordOrange               ? QLatin1Char('O')
                                                 : QLatin1Char('?');
    }
    return mask;
}

} // namespace

class TestViewColouring : public QObject {
    Q_OBJECT
private slots:
    void styles_data();
    void styles();
    void laterWordsColourWins();
    void everyChangeIsStyled();
    void showKeepsTheFileText_data();
    void showKeepsTheFileText();
    void manyLines();
    void composingText_data();
    void composingText();
};

void TestViewColouring::styles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mask");
    QTest::newRow("complete inside asterisks") << "a | * Complete *" << "..b...GGGGGGGG..";
    QTest::newRow("lower case stays plain") << "sealed Sealed" << ".......OOOOOO";
    QTest::newRow("bars are bold only") << "a | b | c" << "..b...b..";
    QTest::newRow("inside a title") << "Sealedville" << "OOOOOO.....";
    QTest::newRow("each condition word") << "x | Cart Only\r\ny | Cart & Manual\r\nz | Cart & Box\r\n"
                                        << "..b.RRRRRRRRR/..b.BBBBBBBBBBBBB/..b.YYYYYYYYYY/";
    QTest::newRow("other kind's word stays plain") << "Disc Only" << ".........";
    QTest::newRow("no-break space is not a blank") << "Cart\u00A0Only | Cart Only"
                                                   << "..........b.RRRRRRRRR";
    QTest::newRow("line break inside an entry") << "Cart\nOnly" << ".........";
    QTest::newRow("empty view") << "" << "";
}

void TestViewColouring::styles()
{
    QFETCH(QString, file);
    QFETCH(QString, mask);
    QTextEdit view;
    colourView(&view, kNesWords);
    showCollectionText(&view, file);
    QCOMPARE(styleMask(view), mask);
    QCOMPARE(fileTextOf(view.document()), file); // styling never changes the text
    QCOMPARE(view.textCursor().position(), 0);

    // Styling a view that already holds the text gives the same.
    QTextEdit late;
    showCollectionText(&late, file);
    colourView(&late, kNesWords);
    QCOMPARE(styleMask(late), mask);
}

void TestViewColouring::laterWordsColourWins()
{
    QTextEdit view;
    colourView(&view, {{"abc", kWordRed}, {"cd", kWordBlue}, {"e", std::nullopt}, {"aa", kWordGreen}});
    showCollectionText(&view, "abcde aaa");
    // "aa" does not overlap itself; "e" is bold and keeps no colour of its own.
    QCOMPARE(styleMask(view), QStringLiteral("RRBBb.GG."));
}

void TestViewColouring::everyChangeIsStyled()
{
    QTextEdit view;
    colourView(&view, kNesWords);
    showCollectionText(&view, "a | Cart Only\r\nc | Sealed\r\n");
    // An add: one line more in the middle.
    showCollectionText(&view, "a | Cart Only\r\nb | Cart & Box\r\nc | Sealed\r\n");
    QCOMPARE(styleMask(view), QStringLiteral("..b.RRRRRRRRR/..b.YYYYYYYYYY/..b.OOOOOO/"));
    QVERIFY(!view.document()->isUndoAvailable());

    // A hand edit: a word typed in, a word broken.
    QTextCursor c(view.document());
    c.movePosition(QTextCursor::End);
    view.setTextCursor(c);
    QTest::keyClicks(&view, "d | Cart Only");
    c.setPosition(34); // inside "Sealed"
    view.setTextCursor(c);
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(fileTextOf(view.document()), QStringLiteral("a | Cart Only\r\nb | Cart & Box\r\nc | Saled\r\nd | Cart Only"));
    QCOMPARE(styleMask(view), QStringLiteral("..b.RRRRRRRRR/..b.YYYYYYYYYY/..b....../..b.RRRRRRRRR"));
}

void TestViewColouring::showKeepsTheFileText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("into an empty view") << "" << "a\r\nb\r\n";
    QTest::newRow("a line added in the middle") << "a\r\nc\r\n" << "a\r\nb\r\nc\r\n";
    QTest::newRow("a line added first") << "b\r\nc\r\n" << "a\r\nb\r\nc\r\n";
    QTest::newRow("a line added last") << "a\r\nb\r\n" << "a\r\nb\r\nc\r\n";
    QTest::newRow("a line taken out") << "a\r\nb\r\nc\r\n" << "a\r\nc\r\n";
    QTest::newRow("one line changed") << "a | x\r\nb | y\r\nc | z\r\n" << "a | x\r\nb | Y2\r\nc | z\r\n";
    QTest::newRow("same end, other start") << "xa\r\nb\r\n" << "a\r\nb\r\n";
    QTest::newRow("repeated lines") << "a\r\na\r\na\r\n" << "a\r\na\r\na\r\na\r\n";
    QTest::newRow("all new") << "a\r\nb\r\n" << "x\r\ny\r\nz\r\n";
    QTest::newRow("to nothing") << "a\r\nb\r\n" << "";
    QTest::newRow("same text") << "a\r\nb\r\n" << "a\r\nb\r\n";
    QTest::newRow("no line end at the end") << "a\r\nb\r\n" << "a\r\nb";
    QTest::newRow("blank lines") << "a\r\n\r\nb\r\n" << "a\r\n\r\n\r\nb\r\n";
    QTest::newRow("lone LF inside, lone CR") << "a\nb\r\nc\r\n" << "a\nb\r\nx\rc\r\n";
    // Where the change begins and ends next to line ends of every kind.
    QTest::newRow("a line added after a lone CR") << "a\rb\r\nc\r\n" << "a\rb\r\nx\r\nc\r\n";
    QTest::newRow("a line changed before a lone CR") << "a\r\nbb\rc\r\n" << "a\r\nbx\rc\r\n";
    QTest::newRow("a line changed after a lone LF") << "a\nb\r\nc\nd\r\n" << "a\nb\r\nc\ne\r\n";
    QTest::newRow("a lone CR becomes CR LF") << "a\rb\r\n" << "a\r\nb\r\n";
    QTest::newRow("CR LF becomes a lone LF") << "a\r\nb\r\nc\r\n" << "a\r\nb\nc\r\n";
    QTest::newRow("the tail starts at a line end") << "a\r\nb\r\n\r\nc\r\n" << "a\r\nx\r\n\r\nc\r\n";
    // Read back from the end, the CR of a CR LF is the first character the
    // change may take.
    QTest::newRow("a CR LF right after the change") << "aX\r\n\nb\r\n" << "a\r\nb\r\n";
}

void TestViewColouring::showKeepsTheFileText()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QTextEdit view;
    view.resize(300, 200);
    view.show();
    colourView(&view, kNesWords);
    showCollectionText(&view, before);
    showCollectionText(&view, after);
    QString expected = after;
    expected.replace(QRegularExpression(QStringLiteral("\r(?!\n)")), QStringLiteral("\r\n"));
    QCOMPARE(fileTextOf(view.document()), expected);
    QCOMPARE(view.textCursor().position(), 0);
    QVERIFY(!view.textCursor().hasSelection());
    QVERIFY(!view.document()->isUndoAvailable());
}

void TestViewColouring::manyLines()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("G%1 | Co | * Sealed *\r\n").arg(i, 4, 10, QLatin1Char('0'));
    QTextEdit view;
    view.resize(300, 200);
    view.show();
    colourView(&view, kNesWords);
    showCollectionText(&view, text);
    const QString line = QStringLiteral("......b....b...OOOOOO../");
    QCOMPARE(styleMask(view), line.repeated(5000));
}

void TestViewColouring::composingText_data()
{
    QTest::addColumn<int>("caret"); // in the line "a | Cart Only | Sealed"
    QTest::addColumn<QString>("composing");
    QTest::addColumn<QString>("mask"); // of the line with the composing text
    QTest::newRow("before a word") << 4 << "xy" << "..b.__RRRRRRRRR.b.OOOOOO";
    QTest::newRow("inside a word") << 6 << "xy" << "..b.RR__RRRRRRR.b.OOOOOO";
    QTest::newRow("at the start") << 0 << "xyz" << "___..b.RRRRRRRRR.b.OOOOOO";
    QTest::newRow("at the end") << 22 << "x" << "..b.RRRRRRRRR.b.OOOOOO_";
}

void TestViewColouring::composingText()
{
    QFETCH(int, caret);
    QFETCH(QString, composing);
    QFETCH(QString, mask);
    const QString line = QStringLiteral("a | Cart Only | Sealed");
    QTextEdit view;
    view.resize(300, 200);
    view.show();
    colourView(&view, kNesWords);
    showCollectionText(&view, QStringLiteral("z | Cart Only\r\n") + line + QStringLiteral("\r\n"));
    const QTextBlock block = view.document()->findBlockByNumber(1);
    QTextCursor c(block);
    c.setPosition(block.position() + caret);
    view.setTextCursor(c);

    // The input method composes: its text is shown at the caret, underlined,
    // and is not yet part of the document.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QInputMethodEvent compose(composing, {{QInputMethodEvent::TextFormat, 0, int(composing.size()), underlined}});
    QCoreApplication::sendEvent(&view, &compose);
    QCOMPARE(block.layout()->preeditAreaText(), composing);
    QCOMPARE(layoutMask(block.layout(), line), mask);
    QCOMPARE(styleMask(view).section(QLatin1Char('/'), 0, 0), QStringLiteral("..b.RRRRRRRRR"));

    // The text composed goes in and is styled as if it had been there.
    QInputMethodEvent commit;
    commit.setCommitString(composing);
    QCoreApplication::sendEvent(&view, &commit);
    QVERIFY(block.layout()->preeditAreaText().isEmpty());
    QString typedLine = line;
    typedLine.insert(caret, composing);
    const QString typed = QStringLiteral("z | Cart Only\r\n") + typedLine + QStringLiteral("\r\n");
    QCOMPARE(fileTextOf(view.document()), typed);
    QTextEdit fresh;
    colourView(&fresh, kNesWords);
    showCollectionText(&fresh, typed);
    QCOMPARE(styleMask(view), styleMask(fresh));
}

QTEST_MAIN(TestViewColouring)
#include "tst_viewcolouring.moc"
