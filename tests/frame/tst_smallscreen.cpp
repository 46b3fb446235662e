// The windows on a netbook's 1024 x 600 screen with the desktop's text at
// 20 pt, where every window but the splash is larger than the screen and
// scrolls: what the keyboard reaches stays in view, and the window can be
// given more room. The whole program runs on that screen (see main below).
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/AboutWindow.h"
#include "frame/Frame.h"
#include "frame/PlatformWindow.h"
#include "frame/SplashWindow.h"
#include "pages/AmiiboWindow.h"
#include "pages/FocusRing.h"
#include "pages/PlatformPage.h"
#include "pages/ScreenFit.h"
#include "pages/WindowPages.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

// Qt's entry for the window system's own events (part of its platform
// layer, whose headers are not installed).
class QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow *window, const QPointF &local, const QPointF &global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};

using namespace hoardlin;

namespace {

constexpr QSize kScreen(1024, 600);
constexpr qreal kDesktopPoints = 20.0;

// The control a focused widget stands for: a combo's field is the combo.
QWidget *controlOf(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget->parentWidget()); combo && combo->lineEdit() == widget)
        return combo;
    return widget;
}

// What the focus shows of a control, in its window: the control, or a tab
// strip's current tab; what of it lies on the canvas (a design may run a
// control a pixel past the window's edge).
QRect focusedPart(QWidget *control, QWidget *window)
{
    QRect part = control->rect();
    if (auto *bar = qobject_cast<QTabBar *>(control); bar && bar->currentIndex() >= 0)
        part = bar->tabRect(bar->currentIndex());
    part.translate(control->mapTo(window, QPoint(0, 0)));
    if (auto *area = window->findChild<QScrollArea *>(); area && area->widget())
        part &= QRect(area->widget()->mapTo(window, QPoint(0, 0)), area->widget()->size());
    return part;
}

// The part of the window where the scrolled canvas shows.
QRect viewIn(QWidget *window)
{
    auto *area = window->findChild<QScrollArea *>();
    return area ? QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size()) : QRect();
}

// The caret of a text field, in its window; empty for other controls.
QRect caretIn(QWidget *focused, QWidget *window)
{
    const QRect caret = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (caret.height() <= 0 || caret == focused->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect())
        return QRect();
    return QRect(focused->mapTo(window, caret.topLeft()), QSize(qMax(1, caret.width()), caret.height()));
}

// Turns the wheel over a point of a window, as the window system hands the
// wheel to the program (only such a wheel gives a control the focus).
void turnWheel(QWidget *window, const QPoint &at, int notches)
{
    QWindow *handle = window->windowHandle();
    QVERIFY(handle);
    QVERIFY(QWindowSystemInterface::handleWheelEvent(handle, at, handle->mapToGlobal(at), QPoint(),
                                                     QPoint(0, -120 * notches), Qt::NoModifier,
                                                     Qt::NoScrollPhase, Qt::MouseEventNotSynthesized));
    QCoreApplication::processEvents();
}

QString named(QWidget *control)
{
    if (qobject_cast<QTabBar *>(control))
        return control->parentWidget()->objectName() + QStringLiteral(" tabs");
    return control->objectName();
}

} // namespace

class TestSmallScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // First: it needs the first window with a frame this program shows.
    void aWindowFittedOnAGuessedFrameFitsItsOwn();

    void everyTabKeepsTheFocusInView_data();
    void everyTabKeepsTheFocusInView();
    void theCaretStaysInView_data();
    void theCaretStaysInView();
    void thePointerLeavesTheViewWhereItIs_data();
    void thePointerLeavesTheViewWhereItIs();
    void aQuestionGivesTheFocusBackInView();
    void aScrolledWindowMaximizesToTheRoom_data();
    void aScrolledWindowMaximizesToTheRoom();
    void theSplashShowsWholeOnTheScreen();
    void theSealedBoxShowsOnlyItsSquare();

private:
    QWidget *windowNamed(const QString &name) const;
    // The focused control in view, and the focus ring around it on the
    // canvas, also once the canvas has scrolled under it.
    void checkFocusInView(QWidget *window);

    std::unique_ptr<test::FrameOnFreshData> m_bench;
    Frame *m_frame = nullptr;
};

void TestSmallScreen::init()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    m_bench = std::make_unique<test::FrameOnFreshData>();
    QVERIFY2(m_bench->ready, qPrintable(m_bench->error));
    m_frame = m_bench->frame.get();
}

void TestSmallScreen::cleanup()
{
    m_bench.reset();
}

QWidget *TestSmallScreen::windowNamed(const QString &name) const
{
    if (name == QLatin1String("Amiibo"))
        return m_frame->amiibo();
    if (name == QLatin1String("About"))
        return m_frame->about();
    if (name == QLatin1String("Handheld"))
        return m_frame->handheld();
    return m_frame->hoardlin();
}

void TestSmallScreen::checkFocusInView(QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QWidget *control = controlOf(focused);
    const QString name = named(control);
    const QRect view = viewIn(window);
    const QRect part = focusedPart(control, window);
    const QRect caret = caretIn(focused, window);
    // Whole where it fits; else its top and left, or its caret.
    for (const bool across : {true, false}) {
        const int start = across ? part.left() : part.top();
        const int end = across ? part.right() : part.bottom();
        const int viewStart = across ? view.left() : view.top();
        const int viewEnd = across ? view.right() : view.bottom();
        const QString where = QStringLiteral("%1: %2 in view %3 %4").arg(name, across ? "across" : "down")
                                  .arg(viewStart).arg(viewEnd);
        if (end - start <= viewEnd - viewStart) {
            QVERIFY2(start >= viewStart && end <= viewEnd,
                     qPrintable(where + QStringLiteral(", control %1 %2").arg(start).arg(end)));
        } else if (!caret.isEmpty()) {
            const int caretStart = across ? caret.left() : caret.top();
            const int caretEnd = across ? caret.right() : caret.bottom();
            QVERIFY2(caretStart >= viewStart && caretEnd <= viewEnd,
                     qPrintable(where + QStringLiteral(", caret %1 %2").arg(caretStart).arg(caretEnd)));
        } else {
            QVERIFY2(start == viewStart, qPrintable(where + QStringLiteral(", start %1").arg(start)));
        }
    }
    // The ring stands around the control, and stays around it as the
    // canvas scrolls under it (the user's wheel, a scroll bar).
    FocusRing *ring = FocusRing::of(focused);
    QVERIFY2(ring && ring->isVisible() && ring->target() == control, qPrintable(name));
    const auto ringAround = [&] {
        QRect part = control->rect();
        if (auto *bar = qobject_cast<QTabBar *>(control); bar && bar->currentIndex() >= 0)
            part = bar->tabRect(bar->currentIndex());
        part.translate(control->mapTo(window, QPoint(0, 0)));
        const QRect around =
            part.adjusted(-FocusRing::kWidth, -FocusRing::kWidth, FocusRing::kWidth, FocusRing::kWidth);
        return QRect(ring->mapTo(window, QPoint(0, 0)), ring->size()) == around;
    };
    QVERIFY2(ringAround(), qPrintable(name));
    auto *area = window->findChild<QScrollArea *>();
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        const int was = bar->value();
        bar->setValue(was > bar->minimum() ? was - 7 : was + 7);
        const bool stays = ringAround();
        bar->setValue(was);
        QVERIFY2(stays, qPrintable(name + QStringLiteral(": the ring stays where the control was")));
    }
}

// The first window with a frame is fitted before the window system has told
// any frame: on a guess (a title bar as tall as the text, with room to
// spare). Opened maximized (as a window manager for small screens opens
// every window), it is fitted once its frame is known, for when the user
// restores it: larger than the screen both ways, it then takes the whole
// room the screen leaves, no less.
void TestSmallScreen::aWindowFittedOnAGuessedFrameFitsItsOwn()
{
    m_bench->startPastSplash();
    PlatformWindow *window = m_frame->hoardlin();
    const QSize guessed = window->size();
    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->isMaximized());
    window->showNormal();
    const QRect room = roomOn(QGuiApplication::primaryScreen());
    QTRY_VERIFY(!window->isMaximized());
    QTRY_COMPARE(window->frameGeometry(), room);
    if (window->size() == guessed)
        QSKIP("A window was shown before this one: its frame was no longer a guess.");
}

void TestSmallScreen::everyTabKeepsTheFocusInView_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("page"); // a page's code; empty: none
    QTest::newRow("the console window, NES page") << "Hoardlin" << "NES";
    QTest::newRow("the console window, Switch page") << "Hoardlin" << "SW";
    QTest::newRow("the console window, home tab") << "Hoardlin" << "";
    QTest::newRow("the handheld window, 3DS page") << "Handheld" << "3DS";
    QTest::newRow("the amiibo window") << "Amiibo" << "";
    QTest::newRow("the help window") << "About" << "";
}

// Tab, from the first control round to it again: after each Tab the
// focused control shows whole (a tall text its top), the window's own tab
// strip shows its current tab, and that stays so as the arrows move along
// the strip.
void TestSmallScreen::everyTabKeepsTheFocusInView()
{
    QFETCH(QString, windowName);
    QFETCH(QString, page);
    m_bench->startPastSplash();
    if (windowName == QLatin1String("Handheld"))
        m_frame->switchFrom(WindowKind::Consoles);
    else if (windowName == QLatin1String("Amiibo"))
        m_frame->openAmiiboFrom(WindowKind::Consoles);
    else if (windowName == QLatin1String("About"))
        m_frame->helpFrom(WindowKind::Consoles);
    QWidget *window = windowNamed(windowName);
    auto *platform = qobject_cast<PlatformWindow *>(window);
    if (platform && !page.isEmpty())
        platform->tabs()->setCurrentWidget(platform->windowPages()->page(page));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The window scrolls: it is larger than the screen.
    auto *area = window->findChild<QScrollArea *>();
    QVERIFY(area && area->widget());
    QVERIFY(area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0);

    QWidget *first = nullptr;
    if (platform && !page.isEmpty())
        first = platform->windowPages()->page(page)->catalogueCombo();
    else if (platform)
        first = platform->tabs()->tabBar();
    else
        for (first = window->nextInFocusChain(); first != window; first = first->nextInFocusChain()) {
            if ((first->focusPolicy() & Qt::TabFocus) && first->isVisible() && first->isEnabled())
                break;
        }
    // From the far end of the canvas, so that every control has to come
    // into view.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    first->setFocus(Qt::TabFocusReason);
    QWidget *start = QApplication::focusWidget();
    QVERIFY(start);
    QStringList walked;
    for (int step = 0; step < 80; ++step) {
        checkFocusInView(window);
        if (QTest::currentTestFailed())
            return;
        walked << named(controlOf(QApplication::focusWidget()));
        QWidget *focused = QApplication::focusWidget();
        if (platform && focused == platform->tabs()->tabBar()) {
            // Along the window's own tabs to its last and back.
            const int was = platform->tabs()->currentIndex();
            for (int i = was; i < platform->tabs()->count() - 1; ++i) {
                QTest::keyClick(focused, Qt::Key_Right);
                checkFocusInView(window);
                if (QTest::currentTestFailed())
                    return;
            }
            platform->tabs()->setCurrentIndex(was);
        }
        QTest::keyClick(focused, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() == start)
            break;
    }
    QVERIFY2(QApplication::focusWidget() == start, qPrintable(walked.join(QStringLiteral(", "))));
    QVERIFY2(walked.size() >= 3, qPrintable(walked.join(QStringLiteral(", "))));
}

void TestSmallScreen::theCaretStaysInView_data()
{
    QTest::addColumn<QString>("where"); // the list, the notes box, the amiibo list
    QTest::newRow("a page's list") << "list";
    QTest::newRow("a page's notes") << "notes";
    QTest::newRow("the amiibo list") << "amiibo";
}

// In a long list, Ctrl+End and typing: the window follows the caret; Ctrl+Home
// brings it back to the top.
void TestSmallScreen::theCaretStaysInView()
{
    QFETCH(QString, where);
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "Game " + QByteArray::number(i) + " | Cart Only\r\n";
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("NES.txt")), lines));
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("NESstuff.txt")), lines));
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("Amiibo.txt")), lines));
    m_bench->startPastSplash();
    QWidget *window = nullptr;
    QWidget *field = nullptr;
    if (where == QLatin1String("amiibo")) {
        m_frame->openAmiiboFrom(WindowKind::Consoles);
        window = m_frame->amiibo();
        field = window->findChild<QPlainTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
    } else {
        PlatformWindow *consoles = m_frame->hoardlin();
        PlatformPage *nes = consoles->windowPages()->page(QStringLiteral("NES"));
        consoles->tabs()->setCurrentWidget(nes);
        window = consoles;
        if (where == QLatin1String("notes"))
            field = nes->accessoriesText();
        else
            field = nes->collectionView();
        test::bringForward(field);
    }
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(viewIn(window).contains(caretIn(field, window)));

    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(viewIn(window).contains(caretIn(field, window)));
    QTest::keyClicks(field, QStringLiteral("Zelda"));
    QTRY_VERIFY(viewIn(window).contains(caretIn(field, window)));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("Metroid"));
    QTRY_VERIFY(viewIn(window).contains(caretIn(field, window)));
    QTest::keyClick(field, Qt::Key_Home, Qt::ControlModifier);
    QTRY_VERIFY(viewIn(window).contains(caretIn(field, window)));
    checkFocusInView(window);
}

void TestSmallScreen::thePointerLeavesTheViewWhereItIs_data()
{
    QTest::addColumn<QString>("where"); // the list, the notes
    QTest::addColumn<bool>("wheel"); // else a click
    QTest::newRow("the wheel over the list") << "list" << true;
    QTest::newRow("the wheel over the notes") << "notes" << true;
    QTest::newRow("a click into the list") << "list" << false;
    QTest::newRow("a click into the notes") << "notes" << false;
}

// The window scrolled so that the bottom of the list (or the notes) and
// what stands below it show; the wheel over the list scrolls the list, a
// click puts the caret in it, and the window stays where it was, though the
// list now has the focus. Tab then brings the next control into view.
void TestSmallScreen::thePointerLeavesTheViewWhereItIs()
{
    QFETCH(QString, where);
    QFETCH(bool, wheel);
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "Game " + QByteArray::number(i) + " | Cart Only\r\n";
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("NES.txt")), lines));
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("NESstuff.txt")), lines));
    m_bench->startPastSplash();
    PlatformWindow *window = m_frame->hoardlin();
    PlatformPage *nes = window->windowPages()->page(QStringLiteral("NES"));
    window->tabs()->setCurrentWidget(nes);
    QAbstractScrollArea *field = where == QLatin1String("notes") ? static_cast<QAbstractScrollArea *>(nes->accessoriesText())
                                                                 : nes->collectionView();
    test::bringForward(field);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    nes->catalogueCombo()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();

    // The view starts halfway down the field, and at its left.
    auto *area = window->findChild<QScrollArea *>();
    QWidget *canvas = area->widget();
    const QRect onCanvas(field->mapTo(canvas, QPoint(0, 0)), field->size());
    QScrollBar *across = area->horizontalScrollBar();
    QScrollBar *down = area->verticalScrollBar();
    QVERIFY(down->maximum() > 0);
    across->setValue(onCanvas.left());
    down->setValue(onCanvas.top() + onCanvas.height() / 2);
    QVERIFY2(down->value() > onCanvas.top(), "the field's top is out of view");
    const int wasAcross = across->value();
    const int wasDown = down->value();
    const QRect shown = QRect(field->mapTo(window, QPoint(0, 0)), field->size()) & viewIn(window);
    QVERIFY(!shown.isEmpty());
    const QPoint at = shown.center();

    QScrollBar *fieldDown = field->verticalScrollBar();
    QVERIFY(fieldDown->maximum() > 0);
    const int fieldWas = fieldDown->value();
    if (wheel) {
        turnWheel(window, at, 1);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(fieldDown->value() > fieldWas);
    } else {
        QTest::mouseClick(field->viewport(), Qt::LeftButton, Qt::NoModifier, field->viewport()->mapFrom(window, at));
        QTRY_COMPARE(QApplication::focusWidget(), field);
    }
    // Whatever the focus and the caret did, in this turn of the event loop
    // and those after it.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(across->value(), wasAcross);
    QCOMPARE(down->value(), wasDown);
    QCOMPARE(fieldDown->value() > fieldWas, wheel);

    // The keyboard still moves the view: Tab from the field brings the
    // next control whole into view.
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QVERIFY(QApplication::focusWidget() != field);
    checkFocusInView(window);
}

// A question over the window, answered with the mouse, gives the focus
// back to the control that had it: the window shows it again, though the
// view had been scrolled away from it.
void TestSmallScreen::aQuestionGivesTheFocusBackInView()
{
    m_bench->startPastSplash();
    PlatformWindow *window = m_frame->hoardlin();
    PlatformPage *nes = window->windowPages()->page(QStringLiteral("NES"));
    window->tabs()->setCurrentWidget(nes);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget *button = nes->createBackupButton();
    test::bringForward(button);
    button->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    auto *area = window->findChild<QScrollArea *>();
    const QRect onCanvas(button->mapTo(area->widget(), QPoint(0, 0)), button->size());
    QScrollBar *down = area->verticalScrollBar();
    down->setValue(onCanvas.top() > down->maximum() / 2 ? 0 : down->maximum());
    QVERIFY(!viewIn(window).intersects(focusedPart(button, window)));

    QTimer answering;
    connect(&answering, &QTimer::timeout, this, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    answering.start(20);
    setMessageBox(nullptr);
    QCOMPARE(int(messageBox().show(QStringLiteral("Question?"), kStyleExclamationOkCancel, QStringLiteral("Title"))),
             int(MessageAnswer::Ok));
    answering.stop();
    // The window system makes the window active again (the offscreen one
    // leaves that to the program).
    window->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTRY_VERIFY(viewIn(window).contains(focusedPart(button, window)));
    checkFocusInView(window);
}

void TestSmallScreen::aScrolledWindowMaximizesToTheRoom_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::newRow("the console window") << "Hoardlin";
    QTest::newRow("the amiibo window") << "Amiibo";
    QTest::newRow("the help window") << "About";
}

// A window whose canvas scrolls can be resized and maximized; maximized, it
// takes the screen's available area, nothing bounds it below that, and the
// canvas stands in its middle on a side it does not fill.
void TestSmallScreen::aScrolledWindowMaximizesToTheRoom()
{
    QFETCH(QString, windowName);
    m_bench->startPastSplash();
    if (windowName == QLatin1String("Amiibo"))
        m_frame->openAmiiboFrom(WindowKind::Consoles);
    else if (windowName == QLatin1String("About"))
        m_frame->helpFrom(WindowKind::Consoles);
    QWidget *window = windowNamed(windowName);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *area = window->findChild<QScrollArea *>();
    const QSize designed = area->widget()->size();
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QVERIFY(window->minimumSize().width() < window->width() || window->minimumSize().height() < window->height());
    QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize before = area->viewport()->size();

    window->showMaximized();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_COMPARE(window->frameGeometry(), room);
    // What a window manager gives a maximized window is bounded by the
    // largest size the window asks for.
    QVERIFY2(window->maximumWidth() >= window->width() && window->maximumHeight() >= window->height(),
             qPrintable(QStringLiteral("at most %1 x %2").arg(window->maximumWidth()).arg(window->maximumHeight())));
    QVERIFY(area->geometry() == window->rect());
    const QRect canvas = area->widget()->geometry();
    const QSize view = area->viewport()->size();
    if (view.width() > designed.width())
        QVERIFY2(qAbs(canvas.left() - (view.width() - designed.width()) / 2) <= 1, qPrintable(QString::number(canvas.left())));
    if (view.height() > designed.height())
        QVERIFY2(qAbs(canvas.top() - (view.height() - designed.height()) / 2) <= 1, qPrintable(QString::number(canvas.top())));
    QVERIFY(area->viewport()->height() > before.height());
    // Still every control can be reached.
    QVERIFY(area->viewport()->height() + area->verticalScrollBar()->maximum() >= designed.height());
    QVERIFY(area->viewport()->width() + area->horizontalScrollBar()->maximum() >= designed.width());
}

// Even where its design is larger than the screen (at twice the text size
// here) the splash shows whole, scaled to the screen: its version and its bar
// show, and nothing scrolls.
void TestSmallScreen::theSplashShowsWholeOnTheScreen()
{
    const QFont desktopFont = QApplication::font();
    const auto restore = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    QFont larger = desktopFont;
    larger.setPointSizeF(2 * kDesktopPoints);
    QApplication::setFont(larger);
    m_frame->start();
    SplashWindow *splash = m_frame->splash();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY2(screen.contains(splash->frameGeometry()), qPrintable(QStringLiteral("%1 x %2").arg(splash->width()).arg(splash->height())));
    auto *area = splash->findChild<QScrollArea *>();
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    const QRect view = viewIn(splash);
    for (const char *name : {"lblVersion", "ProgressBar1", "lblProductName", "lblWarning"}) {
        auto *w = splash->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(w && w->isVisible(), name);
        QVERIFY2(view.contains(QRect(w->mapTo(splash, QPoint(0, 0)), w->size())), name);
    }
    // Scaled as a whole: the picture still fills it.
    auto *picture = splash->findChild<QLabel *>(QStringLiteral("Image1"));
    QCOMPARE(picture->size(), area->widget()->size());
}

// The amiibo window's "Sealed" box, grown with the text, shows its square
// and nothing beside it.
void TestSmallScreen::theSealedBoxShowsOnlyItsSquare()
{
    m_bench->startPastSplash();
    m_frame->openAmiiboFrom(WindowKind::Consoles);
    auto *box = m_frame->amiibo()->findChild<QCheckBox *>(QStringLiteral("chkAmiibo"));
    QVERIFY(box);
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QVERIFY(box->width() > square.right() + 4);
    const QImage drawn = box->grab().toImage();
    const QColor back = drawn.pixelColor(drawn.width() - 1, drawn.height() / 2);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = square.right() + 2; x < drawn.width(); ++x)
            QVERIFY2(drawn.pixelColor(x, y) == back, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    }
}

// The program on a 1024 x 600 screen, the desktop's text at 20 pt.
int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    if (!dir.isValid()
        || !test::writeBytes(config, QStringLiteral(R"({"screens": [{"name": "Netbook", "x": 0, "y": 0, "width": %1,
                                                      "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96,
                                                      "dpr": 1}]})")
                                         .arg(kScreen.width())
                                         .arg(kScreen.height())
                                         .toUtf8()))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qunsetenv("QT_FONT_DPI");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QFont font = QApplication::font();
    font.setPointSizeF(kDesktopPoints);
    QApplication::setFont(font);
    TestSmallScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
