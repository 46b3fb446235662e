#include "platform/KeyPresses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

namespace hoardlin {

namespace {

// How long a release of Space that would press a button waits for a press
// with its time stamp. X sends the two together; they come apart only when
// the program looks between them, and the press is then a moment behind.
// Should it come later still, the button has been pressed once already and
// the press is a repeat all the same.
constexpr int kPairWaitMs = 50;

int slotOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
        return 0;
    case Qt::Key_Enter:
        return 1;
    case Qt::Key_Space:
        return 2;
    default:
        return -1;
    }
}

bool isKeyEvent(const QEvent *event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
        || event->type() == QEvent::ShortcutOverride;
}

class KeyWatcher : public QObject {
public:
    using QObject::QObject;

    bool isRepeat(const QKeyEvent *event)
    {
        const int slot = slotOf(event->key());
        if (slot < 0 || !isKeyEvent(event))
            return event->isAutoRepeat();
        Key &seen = m_keys[slot];
        // The shortcut check goes before its press and is judged as that
        // press will be; the press itself is what is remembered.
        if (event->type() == QEvent::ShortcutOverride)
            return event->isAutoRepeat() || pairs(seen, event);
        // On its way from a widget to its parents an event is the one
        // judged already.
        if (seen.event == event && seen.type == event->type() && seen.stamp == event->timestamp()
            && seen.marked == event->isAutoRepeat())
            return seen.repeat;
        settle(event);
        const bool repeat = event->isAutoRepeat() || (event->type() == QEvent::KeyPress && pairs(seen, event));
        seen.event = event;
        seen.type = event->type();
        seen.stamp = event->timestamp();
        seen.marked = event->isAutoRepeat();
        seen.repeat = repeat;
        return repeat;
    }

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
        const int slot = slotOf(key->key());
        if (slot < 0 || event->type() == QEvent::ShortcutOverride) {
            settle(event);
            return false;
        }
        const bool repeat = isRepeat(key);
        if (!watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (event->type() == QEvent::KeyPress) {
            // A key does something only in the window it went down in: held
            // into another (a question, the next window) it does nothing
            // there until it has come up.
            if (!repeat)
                m_keys[slot].downIn = window;
            return repeat && m_keys[slot].downIn != window;
        }
        if (key->key() != Qt::Key_Space || repeat || key->timestamp() == 0 || key == m_handing)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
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
    // What is known of one key: its last event and what it was judged, and
    // the window its last press went down in.
    struct Key {
        const QKeyEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
        quint64 stamp = 0;
        bool marked = false;
        bool repeat = false;
        QPointer<QWidget> downIn;
    };

    static bool pairs(const Key &before, const QKeyEvent *press)
    {
        return press->timestamp() != 0 && before.type == QEvent::KeyRelease && before.stamp == press->timestamp();
    }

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

bool isKeyRepeat(const QKeyEvent *event)
{
    KeyWatcher *w = watcher();
    return w ? w->isRepeat(event) : event->isAutoRepeat();
}

} // namespace hoardlin
