// Where a text view tells accessibility its characters stand (a magnifier
// follows the caret there; a screen reader's mouse review asks which
// character stands under the pointer): each character where the view draws
// it, scrolled or not, at any scale, in the toolkit's units (the bus tells
// them in the screen's pixels: tst_screenreaderplaces).
#include <QAccessible>
#include <QApplication>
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

private:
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
