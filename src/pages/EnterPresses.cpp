#include "pages/EnterPresses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

#include "pages/WidgetLife.h"
#include "platform/KeyPresses.h"

namespace hoardlin {
namespace {

// How long a release of Space that would press a button waits for a press
// with its time stamp. X sends the two together; they come apart only when
// the program looks between them, and the press is then a moment behind. Should it come later
// still, the button has been pressed once already and the press is a repeat
// all the same.
constexpr int kPairWaitMs = 50;

// Sees every press and release of the three keys as it reaches a widget,
// before the program's other filters: the window each went down in, and a
// release of Space kept from a button until it is known to be the key
// coming up.
class KeyWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            settle(event);
            return false;
        }
        if (!isKeyEvent(event))
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const int slot = keySlotOf(key->key());
        if (slot < 0 || event->type() == QEvent::ShortcutOverride) {
            settle(event);
            return false;
        }
        // A key event comes to its window first, then to the widget with
        // the focus, where it is judged.
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::KeyPress)
            settle(event);
        const bool repeat = isKeyRepeat(key);
        // A widget whose window is being taken apart is not looked at: a
        // repeat stops there, the rest goes on.
        if (isBeingTakenApart(watched))
            return repeat;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (event->type() == QEvent::KeyPress) {
            // A key does something only in the window it went down in: held
            // into another (a question, the next window) it does nothing
            // there until it has come up.
            if (!repeat)
                m_keys[std::size_t(slot)].downIn = window;
            return repeat && m_keys[std::size_t(slot)].downIn != window;
        }
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // A button takes a release that is not marked as the key coming up:
        // one known to be held reaches none.
        if (repeat)
            return button != nullptr;
        if (key->key() != Qt::Key_Space || key->timestamp() == 0 || key == m_handing)
            return false;
        if (!button || !button->isDown())
            return false;
        // A release that would press the button: kept until it is known
        // whether the key went up.
        settle(nullptr);
        m_held.reset(key->clone());
        m_heldFrom = button;
        // A timer of its own for each release kept: the button's click may
        // open a question whose loop must see the next one's end.
        QTimer::singleShot(kPairWaitMs, this, [this, kept = ++m_kept] {
            if (kept == m_kept)
                settle(nullptr);
        });
        return true;
    }

private:
    struct Key {
        QPointer<QWidget> downIn; // the window its last press went down in
    };

    // Whatever comes next decides the release kept from a button: the press
    // with its stamp makes it a repeat, and neither reaches the button;
    // anything else (or nothing, when `next` is null) finds the key up, and
    // the button gets its release first.
    void settle(const QEvent *next)
    {
        if (!m_held || (next && next == m_handing))
            return;
        if (next && (next->type() == QEvent::KeyPress || next->type() == QEvent::ShortcutOverride)) {
            const auto *press = static_cast<const QKeyEvent *>(next);
            if (press->key() == m_held->key() && press->timestamp() == m_held->timestamp()) {
                if (next->type() == QEvent::KeyPress) {
                    m_held.reset();
                    m_heldFrom = nullptr;
                }
                return;
            }
        }
        const std::unique_ptr<QKeyEvent> release = std::move(m_held);
        const QPointer<QAbstractButton> button = m_heldFrom;
        m_heldFrom = nullptr;
        if (!button)
            return;
        // The button's click may open a question, and its own events come
        // through here meanwhile.
        const QKeyEvent *const before = m_handing;
        m_handing = release.get();
        QCoreApplication::sendEvent(button, release.get());
        m_handing = before;
    }

    std::array<Key, 3> m_keys;
    std::unique_ptr<QKeyEvent> m_held;
    QPointer<QAbstractButton> m_heldFrom;
    const QKeyEvent *m_handing = nullptr;
    quint64 m_kept = 0; // releases kept so far
};

class EnterPresser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter && key->key() != Qt::Key_Space)
            return false;
        // Held down, a key presses a button once: its repeats reach none.
        if (qobject_cast<QAbstractButton *>(watched) && isKeyRepeat(key))
            return true;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // A button that answers Enter itself, or one in a dialog, is left to
        // the toolkit; so is one whose window is being taken apart.
        if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault()
            || isBeingTakenApart(button) || qobject_cast<QDialog *>(button->window()))
            return false;
        button->click();
        return true;
    }
};

KeyWatcher *watcher()
{
    static QPointer<KeyWatcher> running;
    if (!running && qApp) {
        running = new KeyWatcher(qApp);
        qApp->installEventFilter(running);
    }
    return running;
}

} // namespace

void watchKeyPresses()
{
    // Put (back) in front of the program's other filters, so that it sees
    // each key first: where a key went down is known before a press acts.
    if (KeyWatcher *w = watcher())
        qApp->installEventFilter(w);
}

void pressButtonsWithEnter()
{
    static QPointer<EnterPresser> presser;
    if (!presser && qApp) {
        presser = new EnterPresser(qApp);
        qApp->installEventFilter(presser);
    }
    watchKeyPresses();
}

} // namespace hoardlin
