#include <QtTest>

#include <QPlainTextEdit>

#include "PageTestSupport.h"
#include "collection/PageSpec.h"
#include "pages/ButtonLook.h"
#include "pages/CollectionView.h"
#include "pages/ViewColouring.h"

using namespace hoardlin;

namespace {

const QStringList kNesWords = {"Cart Only", "Cart & Manual", "Cart & Box", "Complete", "|", "Sealed"};

// The first letter of the word colour a shown colour stands for (R red,
// B blue, Y yellow, G green, O orange): the colour itself, or the shade of it
// that the document's colouring shows on its view's back.
QChar colourLetter(const QColor &shown, const QTextDocument *document)
{
    const ViewColouring *colouring = ViewColouring::of(document);
    const std::pair<QColor, char> letters[] = {
        {kWordRed, 'R'}, {kWordBlue, 'B'}, {kWordYellow, 'Y'}, {kWordGreen, 'G'}, {kWordOrange, 'O'}};
    for (const auto &[colour, letter] : letters) {
        if (shown == (colouring ? colouring->shownColour(colour) : colour))
            return QLatin1Char(letter);
    }
    return QLatin1Char('?');
}

// One letter per character of the view as shown: '.' plain, 'b' bold with
// the default colour, else the first letter of the colour (R red, B blue,
// Y yellow, G green, O orange). A line end shows as '/'.
QString styleMask(QPlainTextEdit &view)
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
        mask += colourLetter(f.foreground().color(), document);
    }
    return mask;
}

// The same for the line of a layout as it is shown, with the text an input
// method is composing inside it; an underlined character shows as '_'.
QString layoutMask(const QTextLayout *layout, const QString &line, const QTextDocument *document)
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
        mask += f.fontUnderline()                              ? QLatin1Char('_')
                : f.fontWeight() != QFont::Bold                ? QLatin1Char('.')
                : !f.hasProperty(QTextFormat::ForegroundBrush) ? QLatin1Char('b')
                                                               : colourLetter(f.foreground().color(), document);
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
    void printFollowsEveryChange();
    void aListsPrintIsItsViewsPrint_data();
    void aListsPrintIsItsViewsPrint();
    void composingText_data();
    void composingText();
    void wordsReadOnTheirBack_data();
    void wordsReadOnTheirBack();
    void coloursFollowTheBack();
};

void TestViewColouring::styles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mask");
    QTest::newRow("complete inside asterisks") << "a | * Complete *" << "..b...GGGGGGGG..";
    QTest::newRow("lower case stays plain") << "sealed Sealed" << ".......OOOOOO";
    QTest::newRow("bars are bold only") << "a | b | c" << "..b...b..";
    QTest::newRow("a bar last") << "a |" << "..b";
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
    StyledTextView view;
    colourView(&view, kNesWords);
    showCollectionText(&view, file);
    QCOMPARE(styleMask(view), mask);
    QCOMPARE(fileTextOf(view.document()), file); // styling never changes the text
    QCOMPARE(view.textCursor().position(), 0);

    // Styling a view that already holds the text gives the same.
    StyledTextView late;
    showCollectionText(&late, file);
    colourView(&late, kNesWords);
    QCOMPARE(styleMask(late), mask);

    // Many lines styled at once: each line as if alone.
    if (file.isEmpty())
        return;
    const qsizetype copies = 4096 / file.size() + 2;
    const QString text = QStringList(copies, file).join(QStringLiteral("\r\n"));
    const QString masks = QStringList(copies, mask).join(QLatin1Char('/'));
    StyledTextView many;
    colourView(&many, kNesWords);
    showCollectionText(&many, text);
    QCOMPARE(styleMask(many), masks);
    // And many lines put in after others.
    showCollectionText(&many, text + QStringLiteral("\r\n") + text);
    QCOMPARE(styleMask(many), masks + QLatin1Char('/') + masks);
}

void TestViewColouring::laterWordsColourWins()
{
    StyledTextView view;
    colourView(&view, {{"abc", kWordRed}, {"cd", kWordBlue}, {"e", std::nullopt}, {"aa", kWordGreen}});
    showCollectionText(&view, "abcde aaa");
    // "aa" does not overlap itself; "e" is bold and keeps no colour of its own.
    QCOMPARE(styleMask(view), QStringLiteral("RRBBb.GG."));
}

void TestViewColouring::everyChangeIsStyled()
{
    StyledTextView view;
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
    StyledTextView view;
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

// Many lines, each styled as if alone; a long list is styled only as far as
// it is seen: a line out of sight carries no styles until the view scrolls
// to it.
void TestViewColouring::manyLines()
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("G%1 | Co | * Sealed *\r\n").arg(i, 4, 10, QLatin1Char('0'));
    StyledTextView view;
    view.resize(300, 200);
    view.show();
    colourView(&view, kNesWords);
    showCollectionText(&view, text);
    view.viewport()->repaint();
    const QTextDocument *document = view.document();
    const auto styled = [document](int line) {
        const QTextLayout *layout = document->findBlockByNumber(line).layout();
        return layout && !layout->formats().isEmpty();
    };
    QVERIFY(styled(0));
    QVERIFY(!styled(2500));

    const QTextCursor line4000(document->findBlockByNumber(4000));
    view.setTextCursor(line4000);
    view.viewport()->repaint();
    QVERIFY(styled(4000));
    QVERIFY(!styled(2500));
    QCOMPARE(styleMask(view), QStringLiteral("......b....b...OOOOOO../").repeated(5000));

    // A plain view, which does not tell when it lays a line out, has every
    // line styled at once.
    QPlainTextEdit plain;
    colourView(&plain, kNesWords);
    showCollectionText(&plain, text);
    const QTextLayout *last = plain.document()->findBlockByNumber(4999).layout();
    QVERIFY(last && !last->formats().isEmpty());
}

// The print of a view, asked for again and again, tells every change of its
// text: typed, undone, put in place of a character, or the same text shown
// anew.
void TestViewColouring::printFollowsEveryChange()
{
    StyledTextView view;
    colourView(&view, kNesWords);
    showCollectionText(&view, QStringLiteral("Mario | Cart Only\r\nZelda | Sealed\r\n"));
    const ShownText shown = shownTextOf(view.document());
    QCOMPARE(shownTextOf(view.document()), shown);

    QTest::keyClicks(&view, QStringLiteral("x"));
    const ShownText typed = shownTextOf(view.document());
    QVERIFY(!(typed == shown));
    QCOMPARE(shownTextOf(view.document()), typed);
    view.undo();
    QCOMPARE(shownTextOf(view.document()), shown);

    // One character for another: the same length.
    QTextCursor c(view.document());
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    c.insertText(QStringLiteral("A"));
    QVERIFY(!(shownTextOf(view.document()) == shown));
    showCollectionText(&view, QStringLiteral("Mario | Cart Only\r\nZelda | Sealed\r\n"));
    QCOMPARE(shownTextOf(view.document()), shown);
}

// The print a list gives a view that shows it line by line (as an add does,
// which takes it without reading the view) is the one the view's text gives.
void TestViewColouring::aListsPrintIsItsViewsPrint_data()
{
    QTest::addColumn<QStringList>("entries");

    QStringList many;
    for (int i = 0; i < 400; ++i)
        many.append(QStringLiteral("\u2022 Game %1 | Company | 1990 | Cart Only").arg(i, 4, 10, QLatin1Char('0')));
    QTest::newRow("none") << QStringList();
    QTest::newRow("two lines") << QStringList{"Mario | Cart Only", "Zelda | Sealed"};
    QTest::newRow("an LF within an entry") << QStringList{"Mario\nBros | Sealed", "Zelda"};
    QTest::newRow("a blank entry") << QStringList{"", "Zelda"};
    QTest::newRow("tab, no-break space, accents") << QStringList{"Pok\u00e9mon\t\u00a0Red", "\u2022 Zelda"};
    QTest::newRow("an entry longer than a piece") << QStringList{QString(20000, u'x'), "Zelda"};
    QTest::newRow("a whole piece, to its line end") << QStringList{QString(16 * 1024 - 1, u'y')};
    QTest::newRow("many pieces") << many;
}

void TestViewColouring::aListsPrintIsItsViewsPrint()
{
    QFETCH(QStringList, entries);
    QString text;
    for (const QString &entry : entries)
        text += entry + QStringLiteral("\r\n");
    StyledTextView view;
    colourView(&view, kNesWords);
    showCollectionText(&view, text);
    QCOMPARE(ShownText::ofEntries(entries), shownTextOf(view.document()));
    if (entries.isEmpty())
        return;

    // Shown without its last entry, which is then put in as an add puts it:
    // the view keeps the list's print, and it is the print of its text.
    showCollectionText(&view, text.left(text.size() - entries.last().size() - 2));
    ShownList::Change change;
    change.show = ShownList::Change::Show::Entries;
    change.entries = QStringList{entries.last()};
    change.places = {entries.size() - 1};
    change.print = ShownText::ofEntries(entries);
    showChange(&view, change);
    QCOMPARE(shownTextOf(view.document()), change.print);
    QCOMPARE(ShownText::of(view.document()->toRawText()), change.print);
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
    StyledTextView view;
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
    QCOMPARE(layoutMask(block.layout(), line, view.document()), mask);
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
    StyledTextView fresh;
    colourView(&fresh, kNesWords);
    showCollectionText(&fresh, typed);
    QCOMPARE(styleMask(view), styleMask(fresh));
}

void TestViewColouring::wordsReadOnTheirBack_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("back");
    const std::pair<const char *, QColor> words[] = {{"Cart Only", kWordRed},    {"Cart & Manual", kWordBlue},
                                                     {"Cart & Box", kWordYellow}, {"Complete", kWordGreen},
                                                     {"Sealed", kWordOrange}};
    // The lists' silver, and the backs of the colour schemes' text fields:
    // white, GNOME's dark and KDE's Breeze Dark.
    const std::pair<const char *, QColor> backs[] = {{"silver", kSilver},
                                                     {"white", QColor(0xFF, 0xFF, 0xFF)},
                                                     {"GNOME dark", QColor(0x2D, 0x2D, 0x2D)},
                                                     {"Breeze Dark", QColor(0x23, 0x26, 0x29)}};
    for (const auto &[word, colour] : words)
        for (const auto &[backName, back] : backs)
            QTest::addRow("%s on %s", word, backName) << QString::fromLatin1(word) << colour << back;
}

// Every word is shown at 4.5:1 or more on the back it stands on, in a shade
// of its own colour (the same hue and saturation), and in that colour itself
// wherever it already reads.
void TestViewColouring::wordsReadOnTheirBack()
{
    QFETCH(QString, word);
    QFETCH(QColor, colour);
    QFETCH(QColor, back);
    StyledTextView view;
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, back);
    view.setPalette(palette);
    colourView(&view, kNesWords);
    showCollectionText(&view, QStringLiteral("A game | ") + word + QStringLiteral("\r\n"));
    const QTextCharFormat shown = test::shownFormatAt(view.document(), int(view.toPlainText().indexOf(word)));
    QVERIFY(shown.hasProperty(QTextFormat::ForegroundBrush));
    const QColor used = shown.foreground().color();
    const QColor behind = view.viewport()->palette().color(QPalette::Base);
    QCOMPARE(behind, back);
    QVERIFY2(contrastRatio(used, behind) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1").arg(used.name(), behind.name()).arg(contrastRatio(used, behind))));
    QVERIFY2(std::abs(used.toHsl().hslHueF() - colour.toHsl().hslHueF()) < 2.0 / 360, qPrintable(used.name()));
    QVERIFY2(std::abs(used.toHsl().hslSaturationF() - colour.toHsl().hslSaturationF()) < 0.02, qPrintable(used.name()));
    if (contrastRatio(colour, back) >= 4.5)
        QCOMPARE(used, colour);
    else if (contrastRatio(back, Qt::black) > contrastRatio(back, Qt::white))
        QVERIFY(used.toHsl().lightness() < colour.toHsl().lightness());
}

// A view whose back changes (its own colours, or the colour scheme's) shows
// its words in the shade that reads on the new back.
void TestViewColouring::coloursFollowTheBack()
{
    const QPalette schemeBefore = QApplication::palette();
    StyledTextView view;
    colourView(&view, {{QStringLiteral("Sealed"), kWordOrange}});
    showCollectionText(&view, QStringLiteral("Mario | * Sealed *\r\n"));
    const auto shownOn = [&view] {
        const QColor used = test::shownFormatAt(view.document(), 10).foreground().color();
        return contrastRatio(used, view.viewport()->palette().color(QPalette::Base));
    };
    // A scheme reaches the widgets once the events are handled.
    const auto useScheme = [](const QColor &base) {
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Base, base);
        QApplication::setPalette(p);
        QCoreApplication::processEvents();
    };
    useScheme(Qt::white);
    QVERIFY(shownOn() >= 4.5);
    QVERIFY(test::shownFormatAt(view.document(), 10).foreground().color() != kWordOrange);
    useScheme(QColor(0x2D, 0x2D, 0x2D));
    QVERIFY(shownOn() >= 4.5);
    QCOMPARE(test::shownFormatAt(view.document(), 10).foreground().color(), kWordOrange);
    QPalette own = view.palette();
    own.setColor(QPalette::Base, kSilver);
    view.setPalette(own);
    QVERIFY(shownOn() >= 4.5);
    QApplication::setPalette(schemeBefore);
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestViewColouring)
#include "tst_viewcolouring.moc"
