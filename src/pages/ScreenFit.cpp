#include "pages/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace hoardlin {
namespace {

const QString kAreaName = QStringLiteral("ScreenFitArea");
// The canvas, kept by its window (a QPointer<QWidget>).
const char *const kCanvasOfWindow = "hoardlinScreenFitCanvas";

QScrollArea *areaOf(const QWidget *window)
{
    return window->findChild<QScrollArea *>(kAreaName, Qt::FindDirectChildrenOnly);
}

bool hasFrame(const QWidget *window)
{
    return !(window->windowFlags() & Qt::FramelessWindowHint) && window->windowType() != Qt::SplashScreen
        && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup;
}

// Fits the window again each time it shows (the window system has given it
// its frame by then). A window the user moves is left where it is put.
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
        if (watched == m_window && event->type() == QEvent::Show) {
            QTimer::singleShot(0, this, [window = m_window] {
                if (window && window->isVisible())
                    fitOnScreen(window);
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

QScrollArea *holdCanvas(QWidget *window, QWidget *canvas)
{
    canvas->setObjectName(QStringLiteral("ScreenFitCanvas"));
    auto *area = new QScrollArea(window);
    area->setObjectName(kAreaName);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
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
    if (window->testAttribute(Qt::WA_WState_Created) && window->isVisible()) {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        if (outer != inner)
            return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                            outer.bottom() - inner.bottom());
    }
    // Not known before the window shows: a title bar, which grows with the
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

QSize fittedSize(const QSize &designed, const QSize &room, int scrollBar)
{
    bool across = designed.width() > room.width(); // scrolled from side to side
    bool down = designed.height() > room.height();
    // A scroll bar on one side takes room from the other.
    if (across && !down)
        down = designed.height() + scrollBar > room.height();
    if (down && !across)
        across = designed.width() + scrollBar > room.width();
    return QSize(qMax(1, qMin(designed.width() + (down ? scrollBar : 0), room.width())),
                 qMax(1, qMin(designed.height() + (across ? scrollBar : 0), room.height())));
}

void fitOnScreen(QWidget *window, const std::optional<QPoint> &at)
{
    const QMargins frame = frameAround(window);
    const QPoint wanted = at.value_or(window->pos());
    QScreen *screen = screenFor(window, QRect(wanted, window->size().grownBy(frame)));
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    if (QScrollArea *area = areaOf(window); area && area->widget()) {
        const int scrollBar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
        const QSize size = fittedSize(area->widget()->size(), room.size().shrunkBy(frame), scrollBar);
        if (window->size() != size || window->minimumSize() != size || window->maximumSize() != size)
            window->setFixedSize(size);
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
    fitOnScreen(window, screen->availableGeometry().topLeft());
    const QRect room = screen->availableGeometry();
    const QSize outer = window->size().grownBy(frameAround(window));
    fitOnScreen(window, QPoint(room.left() + (room.width() - outer.width()) / 2,
                               room.top() + (room.height() - outer.height()) / 2));
}

} // namespace hoardlin
