// Where a text view tells accessibility its characters stand (a magnifier
// follows the caret there; a screen reader's mouse review asks which
// character stands under the pointer): each character where the view draws
// it, scrolled or not, at any scale, in the toolkit's units (the bus tells
// them in the screen's pixels: tst_screenreaderplaces).
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/AboutWindow.h"
#include "frame/Frame.h"
#include "frame/PlatformWindow.h"
#include "pages/ButtonLook.h"
#include "pages/ViewColouring.h"
#include "platform/ScreenReaderPlaces.h"

using namespace hoardlin;

namespace {

// Three screens side by side, one at each scale: 1, 1.5 and 2 device pixels
// to the toolkit's unit, as at 96, 144 and 192 dpi.
const qreal kScales[] = {1.0, 1.5, 2.0};

const PageSpec &nesSpec()
{
    for (const PageSpec &spec : pageSpecs()) {
        if (spec.name == QLatin1String("NES"))
            return spec;
    }
    return pageSpecs().front();
}

} // namespace

class TestTextPlaces : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachCharacterStandsWhereItIsDrawn_data();
    void eachCharacterStandsWhereItIsDrawn();
    void aRangeStandsWhereItsRowsStand_data();
    void aRangeStandsWhereItsRowsStand();
    void theWordsTellTheirLook_data();
    void theWordsTellTheirLook();

private:
    // The NES list, shown on the first screen, holding `text`.
    QPlainTextEdit *shownList(const QString &text);

    std::unique_ptr<test::FrameOnFreshData> m_bench;
};

void TestTextPlaces::init()
{
    m_bench = std::make_unique<test::FrameOnFreshData>();
    QVERIFY2(m_bench->ready, qPrintable(m_bench->error));
}

void TestTextPlaces::cleanup()
{
    m_bench.reset();
}

void TestTextPlaces::eachCharacterStandsWhereItIsDrawn_data()
{
    QTest::addColumn<QString>("view"); // the view's name, "About" for About's text
    QTest::addColumn<int>("screen");
    const PageSpec &nes = nesSpec();
    for (int screen = 0; screen < 3; ++screen) {
        const QByteArray at = QByteArray::number(kScales[screen]);
        QTest::addRow("the list, at %s", at.constData()) << nes.view << screen;
        QTest::addRow("the notes, at %s", at.constData()) << nes.notesBox << screen;
        QTest::addRow("a help text, at %s", at.constData()) << nes.selectHelp << screen;
        QTest::addRow("About, at %s", at.constData()) << QStringLiteral("About") << screen;
    }
}

// A view holding 120 lines, scrolled to its last, the caret at its end: the
// character before the caret stands inside the view, on the caret's row;
// the first character of the line above stands on the row above; the
// character at the middle of each is that character.
void TestTextPlaces::eachCharacterStandsWhereItIsDrawn()
{
    QFETCH(QString, view);
    QFETCH(int, screen);
    QScreen *on = QGuiApplication::screens().value(screen);
    QVERIFY(on);
    QCOMPARE(on->devicePixelRatio(), kScales[screen]);
    m_bench->frame->start();
    QWidget *window = nullptr;
    QPlainTextEdit *text = nullptr;
    if (view == QLatin1String("About")) {
        window = m_bench->frame->about();
        text = m_bench->frame->about()->aboutText();
    } else {
        window = m_bench->frame->hoardlin();
        text = window->findChild<QPlainTextEdit *>(view);
    }
    QVERIFY(window && text);
    window->setGeometry(QRect(on->availableGeometry().topLeft() + QPoint(40, 40), QSize(700, 560)));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->screen(), on);
    test::bringForward(text);
    QVERIFY(text->isVisible());

    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("Line %1 of the text, a game or a note").arg(i);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor end = text->textCursor();
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    text->ensureCursorVisible();
    QVERIFY(text->verticalScrollBar()->value() > 0);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(text);
    QVERIFY(face);
    QAccessibleTextInterface *places = face->textInterface();
    QVERIFY(places);
    QCOMPARE(places->cursorPosition(), end.position());

    // What a screen reader speaks stays as the toolkit tells it: the text,
    // and a line by the caret.
    QCOMPARE(places->characterCount(), int(text->toPlainText().size()));
    QCOMPARE(places->text(0, places->characterCount()), text->toPlainText());
    int start = -1;
    int stop = -1;
    QCOMPARE(places->textAtOffset(end.block().previous().position(), QAccessible::LineBoundary, &start, &stop), lines.value(118));
    QCOMPARE(places->textAtOffset(end.position(), QAccessible::LineBoundary, &start, &stop), lines.value(119));
    QCOMPARE(places->textBeforeOffset(end.position(), QAccessible::LineBoundary, &start, &stop),
             lines.value(118));

    const QRectF shown(QRect(text->viewport()->mapToGlobal(QPoint(0, 0)), text->viewport()->size()));
    const QRectF caretRow(text->cursorRect().translated(text->viewport()->mapToGlobal(QPoint(0, 0))));
    const int last = end.position() - 1;
    const QRect lastPlace = places->characterRect(last);
    QVERIFY2(shown.contains(QRectF(lastPlace).center()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(lastPlace.x())
                                                                        .arg(lastPlace.y())
                                                                        .arg(lastPlace.width())
                                                                        .arg(lastPlace.height())));
    QVERIFY(std::abs(lastPlace.top() - caretRow.top()) <= 1);
    QVERIFY(std::abs(lastPlace.bottom() + 1 - caretRow.bottom()) <= 1);

    // The first character of the line above: a row higher, as far as a
    // row is tall.
    const int above = end.block().previous().position();
    const QRect abovePlace = places->characterRect(above);
    QVERIFY(abovePlace.bottom() < lastPlace.top() + 1);
    QVERIFY(std::abs((lastPlace.top() - abovePlace.top()) - caretRow.height()) <= 2);
    QVERIFY(abovePlace.left() < lastPlace.left());

    for (const auto &[offset, place] : {std::pair{last, lastPlace}, std::pair{above, abovePlace}})
        QCOMPARE(places->offsetAtPoint(place.center()), offset);
    // Nothing stands below the last line.
    QCOMPARE(places->offsetAtPoint(QPoint(lastPlace.center().x(), int(shown.bottom()) + 40)), -1);
}

QPlainTextEdit *TestTextPlaces::shownList(const QString &text)
{
    m_bench->frame->start();
    QWidget *window = m_bench->frame->hoardlin();
    auto *view = window ? window->findChild<QPlainTextEdit *>(nesSpec().view) : nullptr;
    if (!view)
        return nullptr;
    QScreen *on = QGuiApplication::screens().value(0);
    window->setGeometry(QRect(on->availableGeometry().topLeft() + QPoint(40, 40), QSize(900, 560)));
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    test::bringForward(view);
    view->setPlainText(text);
    view->setTextCursor(QTextCursor(view->document()));
    return view->isVisible() ? view : nullptr;
}

void TestTextPlaces::aRangeStandsWhereItsRowsStand_data()
{
    // The range's first and last lines of a list of 2 MB (numbered from 0);
    // -1: its last line.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("the whole list") << 0 << -1;
    QTest::newRow("a line in sight") << 3 << 3;
    QTest::newRow("lines in sight") << 2 << 9;
    QTest::newRow("a line far below") << 30000 << 30000;
    QTest::newRow("from the middle to the end") << 25000 << -1;
}

// A range of a list of 2 MB, shown scrolled to its top, is answered within a
// second (a character at a time it took the bridge minutes), and stands
// where its rows stand: it holds its first and last characters, as tall as
// its rows; a row out of sight stands where the view draws it once
// scrolled there, as far from where it was told as the view scrolled.
void TestTextPlaces::aRangeStandsWhereItsRowsStand()
{
    QFETCH(int, first);
    QFETCH(int, last);
    // Lines short enough never to wrap.
    QStringList lines;
    qsizetype size = 0;
    for (int i = 0; size < 2 * 1024 * 1024; ++i) {
        lines << QStringLiteral("\u2022 Game %1 | Dediredo | 1990 | Cart Only").arg(i);
        size += lines.last().size() + 1;
    }
    QPlainTextEdit *view = shownList(lines.join(QLatin1Char('\n')));
    QVERIFY(view);
    if (last < 0)
        last = int(lines.size()) - 1;
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    QVERIFY(face && face->textInterface());
    const QTextDocument *document = view->document();
    const int start = document->findBlockByNumber(first).position();
    const int end = document->findBlockByNumber(last).position() + int(lines.value(last).size());
    const int rowHeight = view->cursorRect(QTextCursor(view->document())).height();
    QVERIFY(rowHeight > 5);

    QElapsedTimer asked;
    asked.start();
    const QRect range = rangePlace(face, start, end);
    const qint64 took = asked.elapsed();
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));

    QAccessibleTextInterface *text = face->textInterface();
    const auto describe = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (const int offset : {start, end - 1}) {
        const QRect character = text->characterRect(offset);
        QVERIFY2(range.contains(character), qPrintable(describe(range) + QStringLiteral(" does not hold ")
                                                       + describe(character)));
    }
    QVERIFY2(std::abs(range.height() - (last - first + 1) * rowHeight) <= 2,
             qPrintable(describe(range) + QStringLiteral(": not %1 rows of %2").arg(last - first + 1).arg(rowHeight)));

    // Scrolled to the range's first line: it stands as far up as the view
    // scrolled (its rows, and the margin above the first line), and where
    // the view draws its first character.
    view->verticalScrollBar()->setValue(first);
    QCOMPARE(view->cursorForPosition(QPoint(0, 0)).blockNumber(), first);
    const QRect scrolled = rangePlace(face, start, end);
    const int margin = first > 0 ? qRound(document->documentMargin()) : 0;
    QVERIFY2(std::abs(range.top() - scrolled.top() - first * rowHeight - margin) <= 2,
             qPrintable(describe(range) + QStringLiteral(" then ") + describe(scrolled)));
    QTextCursor at(view->document());
    at.setPosition(start);
    const QRect drawn = view->cursorRect(at).translated(view->viewport()->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(scrolled.top(), drawn.top());
}

void TestTextPlaces::theWordsTellTheirLook_data()
{
    // A word of an NES line, the colour the view shows it in (on its silver
    // back, the shade of it that reads there) and its weight; -1: no colour
    // of its own, the view's text colour.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("weight");
    QTest::newRow("Cart Only") << QStringLiteral("Cart Only") << kWordRed << 700;
    QTest::newRow("Cart & Manual") << QStringLiteral("Cart & Manual") << kWordBlue << 700;
    QTest::newRow("Cart & Box") << QStringLiteral("Cart & Box") << kWordYellow << 700;
    QTest::newRow("Complete") << QStringLiteral("Complete") << kWordGreen << 700;
    QTest::newRow("Sealed") << QStringLiteral("Sealed") << kWordOrange << 700;
    QTest::newRow("a bar, bold alone") << QStringLiteral("|") << QColor() << 700;
    QTest::newRow("a title") << QStringLiteral("Metroid") << QColor() << 400;
}

// What a screen reader tells of a word's look (Orca's Insert+F) is what the
// list draws: the word's colour, bold, in the font the view draws with, for
// the run of the word alone; in a line far out of sight too.
void TestTextPlaces::theWordsTellTheirLook()
{
    QFETCH(QString, word);
    QFETCH(QColor, colour);
    QFETCH(int, weight);
    const QStringList shown{QStringLiteral("\u2022 Adventure Island II | Hudson Soft | Feb. 1991 | Cart Only"),
                            QStringLiteral("\u2022 Legend of Zelda, The | Dediredo | July 1987 | Cart & Box"),
                            QStringLiteral("\u2022 Mega Man 2 | Capcom | June 1989 | * Complete *"),
                            QStringLiteral("\u2022 Metroid | Dediredo | Aug. 1986 | Cart & Manual"),
                            QStringLiteral("\u2022 Super Mario Bros. 3 | Dediredo | Feb. 1990 | * Sealed *")};
    QStringList lines = shown;
    // Far below, in lines never shown.
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("\u2022 Game %1 | Dediredo | 1990").arg(i);
    lines += shown;
    QPlainTextEdit *view = shownList(lines.join(QLatin1Char('\n')));
    QVERIFY(view);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(view);
    QVERIFY(face && face->textInterface());
    QAccessibleTextInterface *text = face->textInterface();
    const QColor back = view->palette().color(QPalette::Base);
    const QColor expected = colour.isValid() ? readableShade(colour, back) : view->palette().color(QPalette::Text);
    const QString family = QFontInfo(view->font()).family();
    const QString all = view->toPlainText();
    for (const qsizetype from : {qsizetype(0), all.size() - shown.join(QLatin1Char('\n')).size()}) {
        const int at = int(all.indexOf(word, from));
        QVERIFY(at >= 0);
        int start = -1;
        int end = -1;
        const QString told = text->attributes(at + int(word.size()) - 1, &start, &end);
        QVERIFY2(told.contains(QStringLiteral("color:rgb(%1,%2,%3);").arg(expected.red()).arg(expected.green()).arg(expected.blue())),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("font-weight:%1;").arg(weight)), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("font-family:\"%1\";").arg(family)), qPrintable(told));
        if (weight == 700) {
            QCOMPARE(start, at);
            QCOMPARE(end, at + int(word.size()));
        }
    }
}

// The program on three screens, at three scales (see kScales).
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QStringList screens;
    int x = 0;
    for (const qreal scale : kScales) {
        screens << QStringLiteral(R"({"name": "Screen %1", "x": %2, "y": 0, "width": %3, "height": %4,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %1})")
                       .arg(scale)
                       .arg(x)
                       .arg(qRound(1280 * scale))
                       .arg(qRound(1024 * scale));
        x += qRound(1280 * scale);
    }
    if (!dir.isValid()
        || !test::writeBytes(config, (QStringLiteral(R"({"screens": [)") + screens.join(QLatin1Char(','))
                                      + QStringLiteral("]}"))
                                         .toUtf8()))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestTextPlaces test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_textplaces.moc"
