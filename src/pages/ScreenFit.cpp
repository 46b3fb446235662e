#include "pages/ScreenFit.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "pages/FocusRing.h"
#include "pages/WidgetLife.h"

namespace hoardlin {
namespace {

const QString kAreaName = QStringLiteral("ScreenFitArea");
const QString kCanvasName = QStringLiteral("ScreenFitCanvas");
// The canvas, kept by its window (a QPointer<QWidget>).
const char *const kCanvasOfWindow = "hoardlinScreenFitCanvas";
// Set on a window while its last fit took its frame from a guess.
const char *const kFrameGuessed = "hoardlinScreenFitFrameGuessed";

bool hasFrame(const QWidget *window)
{
    return !(window->windowFlags() & Qt::FramelessWindowHint) && window->windowType() != Qt::SplashScreen
        && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup;
}

// The frame the window system gave the window, once it is shown and known.
std::optional<QMargins> shownFrame(const QWidget *window)
{
    if (!window->testAttribute(Qt::WA_WState_Created) || !window->isVisible())
        return std::nullopt;
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    if (outer == inner)
        return std::nullopt;
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The frame last seen on a window of the program: the best guess for the
// next one, whose frame the window system gives only once it shows.
std::optional<QMargins> &lastFrameSeen()
{
    static std::optional<QMargins> frame;
    return frame;
}

int scrollBarExtent(const QScrollArea *area)
{
    return area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
}

// The scroll area of a window's canvas: a scroll bar shows only on a side
// the canvas does not fit (a few pixels short fits), and the focus moved
// with Tab is shown by showInView, not by the area's own rule (which shows a
// field's caret alone, with a margin, and a tall control cut).
class CanvasArea : public QScrollArea {
public:
    explicit CanvasArea(QWidget *parent)
        : QScrollArea(parent)
    {
    }

    void placeScrollBars()
    {
        if (!widget())
            return;
        const CanvasFit fit = fitCanvas(widget()->size(), size(), scrollBarExtent(this));
        const Qt::ScrollBarPolicy across = fit.across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        const Qt::ScrollBarPolicy down = fit.down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (horizontalScrollBarPolicy() != across)
            setHorizontalScrollBarPolicy(across);
        if (verticalScrollBarPolicy() != down)
            setVerticalScrollBarPolicy(down);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        placeScrollBars();
        QScrollArea::resizeEvent(event);
    }

    bool focusNextPrevChild(bool next) override
    {
        if (!QWidget::focusNextPrevChild(next))
            return false;
        if (QWidget *focused = QApplication::focusWidget())
            showInView(focused);
        return true;
    }
};

CanvasArea *areaOf(const QWidget *window)
{
    return static_cast<CanvasArea *>(window->findChild<QScrollArea *>(kAreaName, Qt::FindDirectChildrenOnly));
}

// Fits the window again each time it shows, and once more when the window
// system has told its frame, if the fit before had to guess it. A window
// the user moves is left where it is put.
class ScreenFollower : public QObject {
public:
    explicit ScreenFollower(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || isBeingTakenApart(watched))
            return false;
        switch (event->type()) {
        case QEvent::Show:
            fitSoon();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window->property(kFrameGuessed).toBool() && shownFrame(m_window))
                fitSoon();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fitSoon()
    {
        QTimer::singleShot(0, this, [window = m_window] {
            if (window && window->isVisible())
                fitOnScreen(window);
        });
    }

    QPointer<QWidget> m_window;
};

// The control a focused widget stands for: a combo's field is the combo.
QWidget *controlOf(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget->parentWidget()); combo && combo->lineEdit() == widget)
        return combo;
    return widget;
}

// Scrolls one side: the view shows [value, value + length) of the canvas;
// the control takes [start, end), its caret (when it has one) [caretStart,
// caretEnd). Returns where the view then starts.
int scrolledTo(int value, int length, int start, int end, std::optional<std::pair<int, int>> caret)
{
    const auto shown = [&value, length](int from, int to) {
        if (from < value)
            return from;
        if (to > value + length)
            return to - length;
        return value;
    };
    if (end - start <= length)
        return shown(start, end);
    if (caret)
        return qBound(start, shown(caret->first, caret->second), end - length);
    return start;
}

// A key that only changes how other keys act (Shift, Ctrl, …) moves
// nothing.
bool movesNothing(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

// Follows the keyboard in every window that holds a canvas: the control the
// keyboard brings the focus to, and what the keys then change in the
// focused control (its caret as the user types or moves it, a tab strip's
// current tab). The pointer moves nothing: a click, or the wheel (which
// gives a list the focus as it scrolls it, and moves its caret on the
// screen), leaves the view where the user put it.
class ViewFollower : public QObject {
public:
    static ViewFollower *instance()
    {
        static ViewFollower *follower = [] {
            auto *f = new ViewFollower(qApp);
            qApp->installEventFilter(f);
            return f;
        }();
        return follower;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            focusCame(watched, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::KeyPress:
            if (!movesNothing(static_cast<QKeyEvent *>(event)))
                keyCame(watched);
            break;
        case QEvent::InputMethod:
            keyCame(watched);
            break;
        case QEvent::Hide:
            questionGoes(watched);
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    static bool inCanvas(const QWidget *widget)
    {
        return widget && !isBeingTakenApart(widget) && !widget->isWindow() && canvasOf(widget->window());
    }

    void focusCame(QObject *watched, Qt::FocusReason reason)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!inCanvas(widget))
            return;
        m_followed = widget;
        const bool answered = m_asked && m_asked == widget->window();
        m_asked = nullptr;
        switch (reason) {
        case Qt::MouseFocusReason: // a click, or the wheel
        case Qt::PopupFocusReason: // back from a list that dropped down
            return;
        case Qt::ActiveWindowFocusReason:
            // The window comes back as it was left; but where a question
            // it asked gives the focus back, that shows.
            if (!answered)
                return;
            break;
        default:
            break;
        }
        showInView(widget);
        // Once more when what the focus brought (a tab's page, a layout) has
        // settled.
        showSoon();
    }

    // A key reached the focused control: once it has done what it does,
    // the control (or its caret, its current tab) shows.
    void keyCame(QObject *watched)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget == QApplication::focusWidget() && inCanvas(widget)) {
            m_followed = widget;
            showSoon();
        }
    }

    // A question (a modal box over a window that holds a canvas) goes: the
    // focus its window gets back next is shown.
    void questionGoes(QObject *watched)
    {
        auto *box = qobject_cast<QWidget *>(watched);
        if (!box || isBeingTakenApart(box) || !box->isWindow() || !box->isModal() || !box->parentWidget())
            return;
        QWidget *window = box->parentWidget()->window();
        if (canvasOf(window))
            m_asked = window;
    }

    void showSoon()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            QWidget *focused = QApplication::focusWidget();
            if (focused && focused == m_followed && !isBeingTakenApart(focused))
                showInView(focused);
        });
    }

    QPointer<QWidget> m_followed;
    // The window a question stood over, until the focus comes into a
    // window again.
    QPointer<QWidget> m_asked;
    bool m_pending = false;
};

} // namespace

QScrollArea *holdCanvas(QWidget *window, QWidget *canvas)
{
    canvas->setObjectName(kCanvasName);
    auto *area = new CanvasArea(window);
    area->setObjectName(kAreaName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setAlignment(Qt::AlignCenter);
    // The window's own back shows through; only the controls take the
    // focus, never the area around them.
    area->setFocusPolicy(Qt::NoFocus);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(canvas);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area);
    window->setProperty(kCanvasOfWindow, QVariant::fromValue(QPointer<QWidget>(canvas)));
    new ScreenFollower(window);
    ViewFollower::instance();
    fitOnScreen(window);
    return area;
}

QWidget *canvasOf(const QWidget *window)
{
    return window ? window->property(kCanvasOfWindow).value<QPointer<QWidget>>().data() : nullptr;
}

QMargins frameAround(const QWidget *window)
{
    if (!hasFrame(window))
        return {};
    if (const std::optional<QMargins> shown = shownFrame(window)) {
        lastFrameSeen() = *shown;
        return *shown;
    }
    if (lastFrameSeen())
        return *lastFrameSeen();
    // Not known before a window shows: a title bar, which grows with the
    // desktop's text, and a thin edge.
    const int title = QFontMetrics(QApplication::font()).height() + 16;
    return QMargins(2, title, 2, 2);
}

QScreen *screenFor(const QWidget *window, const std::optional<QRect> &at)
{
    const QRect place = at ? *at : QRect(window->pos(), window->size());
    if (QScreen *screen = QGuiApplication::screenAt(place.center()))
        return screen;
    if (window->isVisible() && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

QRect roomOn(const QScreen *screen)
{
    const QRect available = screen->availableGeometry();
    if (available != screen->geometry())
        return available;
    return available.adjusted(0, kPanelRoom / 2, 0, -(kPanelRoom - kPanelRoom / 2));
}

CanvasFit fitCanvas(const QSize &designed, const QSize &room, int scrollBar)
{
    const auto shortOf = [](int need, int have) { return need - have > kFewPixels; };
    CanvasFit fit;
    fit.across = shortOf(designed.width(), room.width());
    fit.down = shortOf(designed.height(), room.height());
    // A scroll bar on one side takes room from the other.
    if (fit.across && !fit.down)
        fit.down = shortOf(designed.height() + scrollBar, room.height());
    if (fit.down && !fit.across)
        fit.across = shortOf(designed.width() + scrollBar, room.width());
    fit.size = QSize(qMax(1, qMin(designed.width() + (fit.down ? scrollBar : 0), room.width())),
                     qMax(1, qMin(designed.height() + (fit.across ? scrollBar : 0), room.height())));
    return fit;
}

void fitOnScreen(QWidget *window, const std::optional<QPoint> &at)
{
    if (window->isMaximized() || window->isFullScreen())
        return;
    const bool guessed = hasFrame(window) && !shownFrame(window);
    const QMargins frame = frameAround(window);
    if (window->property(kFrameGuessed).toBool() != guessed)
        window->setProperty(kFrameGuessed, guessed);
    const QPoint wanted = at.value_or(window->pos());
    QScreen *screen = screenFor(window, QRect(wanted, window->size().grownBy(frame)));
    if (!screen)
        return;
    const QRect room = roomOn(screen);
    if (CanvasArea *area = areaOf(window); area && area->widget()) {
        const QSize designed = area->widget()->size();
        const CanvasFit fit = fitCanvas(designed, room.size().shrunkBy(frame), scrollBarExtent(area));
        if (!fit.scrolls()) {
            if (window->size() != fit.size || window->minimumSize() != fit.size || window->maximumSize() != fit.size)
                window->setFixedSize(fit.size);
        } else {
            // The user may make it smaller, or larger: maximized, it takes
            // the whole room, the canvas centred where it is smaller.
            window->setMinimumSize(fit.size.boundedTo(designed / 3));
            window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (window->size() != fit.size)
                window->resize(fit.size);
        }
        // A window whose canvas scrolls can be maximized; one shown whole
        // keeps its designed border. The border changes only while the
        // window is hidden (a shown window would have to be shown anew).
        if (!window->isVisible() && window->windowType() != Qt::SplashScreen
            && window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint) != fit.scrolls())
            window->setWindowFlag(Qt::WindowMaximizeButtonHint, fit.scrolls());
        area->placeScrollBars();
    }
    const QSize outer = window->size().grownBy(frame);
    const int x = qMax(room.left(), qMin(wanted.x(), room.left() + room.width() - outer.width()));
    const int y = qMax(room.top(), qMin(wanted.y(), room.top() + room.height() - outer.height()));
    if (window->pos() != QPoint(x, y))
        window->move(x, y);
}

void centreOnScreen(QWidget *window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Sized for the screen first, then centred by the size it has there.
    const QRect room = roomOn(screen);
    fitOnScreen(window, room.topLeft());
    const QSize outer = window->size().grownBy(frameAround(window));
    fitOnScreen(window, QPoint(room.left() + (room.width() - outer.width()) / 2,
                               room.top() + (room.height() - outer.height()) / 2));
}

void showInView(QWidget *focused)
{
    if (!focused || focused->isWindow() || isBeingTakenApart(focused))
        return;
    QWidget *canvas = canvasOf(focused->window());
    CanvasArea *area = canvas ? areaOf(focused->window()) : nullptr;
    QWidget *control = controlOf(focused);
    if (!area || area->widget() != canvas || !canvas->isAncestorOf(control) || !control->isVisible())
        return;
    // The control on the canvas (a tab strip: its current tab), with the
    // mark the focus leaves around it where the canvas has room for it.
    QRect whole = control->rect();
    if (auto *bar = qobject_cast<QTabBar *>(control); bar && bar->currentIndex() >= 0)
        whole = bar->tabRect(bar->currentIndex());
    whole.translate(control->mapTo(canvas, QPoint(0, 0)));
    whole = whole.adjusted(-FocusRing::kWidth, -FocusRing::kWidth, FocusRing::kWidth, FocusRing::kWidth)
                .intersected(canvas->rect());
    // The caret of a text field, as the field tells it.
    std::optional<QRect> caret;
    QRect cursor = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (cursor.height() > 0 && cursor != focused->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect()) {
        cursor.setWidth(qMax(1, cursor.width()));
        caret = QRect(focused->mapTo(canvas, cursor.topLeft()), cursor.size()).intersected(whole);
    }
    const QSize view = area->viewport()->size();
    QScrollBar *across = area->horizontalScrollBar();
    QScrollBar *down = area->verticalScrollBar();
    const auto side = [](const QRect &r, bool horizontal) {
        return horizontal ? std::pair{r.left(), r.right() + 1} : std::pair{r.top(), r.bottom() + 1};
    };
    for (const bool horizontal : {true, false}) {
        QScrollBar *bar = horizontal ? across : down;
        const auto [start, end] = side(whole, horizontal);
        std::optional<std::pair<int, int>> caretSide;
        if (caret && !caret->isEmpty())
            caretSide = side(*caret, horizontal);
        bar->setValue(scrolledTo(bar->value(), horizontal ? view.width() : view.height(), start, end, caretSide));
    }
}

} // namespace hoardlin
