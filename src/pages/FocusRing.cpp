#include "pages/FocusRing.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>

#include "pages/ButtonLook.h"
#include "pages/ScreenFit.h"
#include "pages/WidgetLife.h"

namespace hoardlin {

namespace {
const char *const kRingName = "hoardlinFocusRing";
// The window's ring, kept by the window (a QPointer<FocusRing>): the ring is
// found without a search through the window's controls.
const char *const kRingOfWindow = "hoardlinFocusRingOfWindow";
} // namespace

// Watches the focus of the whole program and moves the ring of the focused
// control's window. A window being taken apart is left alone: what it holds
// may be half gone (a question's buttons go while the question goes, and the
// focused one tells of its focus going as it goes).
class FocusRingFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (!isBeingTakenApart(watched))
                focusIn(watched, static_cast<QFocusEvent *>(event)->reason());
            break;
        case QEvent::MouseButtonPress:
            // A click ends the keyboard's turn: the mark goes, as the
            // styles' own marks do.
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && !isBeingTakenApart(widget)) {
                m_byKeyboard = false;
                if (FocusRing *ring = FocusRing::of(widget))
                    ring->follow(nullptr);
            }
            break;
        case QEvent::FocusOut:
            if (FocusRing *ring = ringOn(watched))
                ring->follow(nullptr);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (FocusRing *ring = ringOn(watched))
                ring->place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The control a focused widget stands for: a combo's field is the combo.
    static QWidget *controlOf(QWidget *widget)
    {
        if (auto *combo = qobject_cast<QComboBox *>(widget->parentWidget()); combo && combo->lineEdit() == widget)
            return combo;
        return widget;
    }

    // The ring standing around `watched`, if any.
    static FocusRing *ringOn(QObject *watched)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->isWindow())
            return nullptr;
        FocusRing *ring = FocusRing::of(widget);
        if (!ring || ring->target() != controlOf(widget) || isBeingTakenApart(widget))
            return nullptr;
        return ring;
    }

    void focusIn(QObject *watched, Qt::FocusReason reason)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->isWindow() || qobject_cast<FocusRing *>(widget))
            return;
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            m_byKeyboard = true;
        else if (reason == Qt::MouseFocusReason)
            m_byKeyboard = false;
        // The program's own windows; the toolkit's dialogs and lists that
        // drop down keep the marks of their own.
        QWidget *window = widget->window();
        if (!QByteArray(window->metaObject()->className()).startsWith("hoardlin::"))
            return;
        FocusRing *ring = FocusRing::of(widget);
        if (!m_byKeyboard) {
            if (ring)
                ring->follow(nullptr);
            return;
        }
        if (!ring) {
            ring = new FocusRing(FocusRing::hostIn(window));
            window->setProperty(kRingOfWindow, QVariant::fromValue(QPointer<FocusRing>(ring)));
        }
        ring->follow(controlOf(widget));
    }

    bool m_byKeyboard = false;
};

void FocusRing::install()
{
    static FocusRingFollower *follower = [] {
        auto *f = new FocusRingFollower(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(follower);
}

// What the ring stands on: the canvas of a window whose controls can be
// scrolled (so that the ring scrolls with them), else the window.
QWidget *FocusRing::hostIn(QWidget *window)
{
    if (QWidget *canvas = canvasOf(window))
        return canvas;
    return window;
}

FocusRing *FocusRing::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    return widget->window()->property(kRingOfWindow).value<QPointer<FocusRing>>();
}

FocusRing::FocusRing(QWidget *window)
    : QWidget(window)
{
    setObjectName(QLatin1String(kRingName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

QRect FocusRing::targetRect() const
{
    if (!m_target)
        return QRect();
    QRect rect = m_target->rect();
    // On a tab strip, the current tab.
    if (auto *bar = qobject_cast<QTabBar *>(m_target.data()); bar && bar->currentIndex() >= 0)
        rect = bar->tabRect(bar->currentIndex());
    return rect.translated(m_target->mapTo(parentWidget(), QPoint(0, 0)));
}

void FocusRing::follow(QWidget *target)
{
    if (m_target == target) {
        place();
        return;
    }
    if (auto *bar = qobject_cast<QTabBar *>(m_target.data()))
        disconnect(bar, nullptr, this, nullptr);
    m_target = target;
    if (auto *bar = qobject_cast<QTabBar *>(target))
        connect(bar, &QTabBar::currentChanged, this, &FocusRing::place);
    place();
}

void FocusRing::place()
{
    if (!m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    const QRect inner = targetRect();
    const QRect outer = inner.adjusted(-kWidth, -kWidth, kWidth, kWidth);
    setGeometry(outer);
    setMask(QRegion(rect()) - QRegion(inner.translated(-outer.topLeft())));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    // The highlight between a black and a white line: one of the two stands
    // out from whatever lies around the control.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const QColor outer = blackOrWhiteOn(highlight);
    const QColor inner = outer == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    QPainter painter(this);
    painter.fillRect(rect(), outer);
    painter.fillRect(rect().adjusted(1, 1, -1, -1), highlight);
    painter.fillRect(rect().adjusted(kWidth - 1, kWidth - 1, 1 - kWidth, 1 - kWidth), inner);
}

} // namespace hoardlin
