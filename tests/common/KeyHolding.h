#pragma once

// A person at the keyboard who holds a key down, as the window system hands
// the key's events to the program: each to the widget that has the focus at
// that moment, with its time stamp.

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace hoardlin::test {

// How a held key's repeats come: marked as repeats by the toolkit (Wayland,
// or X when the toolkit saw the release and its press together), or as X
// sends them otherwise: a plain release and a plain press with one time
// stamp. (A screen reader's keys come the same way: those it passes on
// are the window system's events themselves.)
enum class Repeats { Marked, OneStamp };

// Plays steps, one each time the event loop turns, in whatever loop runs
// then (a question's own loop too), so that a question a step opens meets
// the steps after it. A step returns false to be tried again at the next
// turn: it waits for something. A step that waits in vain for as long as a
// test waits for anything makes the person give up: every dialog is closed,
// so that the test goes on to fail rather than hang in a dialog's loop.
class KeyboardPerson : public QObject {
public:
    using Step = std::function<bool()>;

    void add(Step step) { m_steps.append(std::move(step)); }
    // An action that needs no waiting.
    void then(std::function<void()> action)
    {
        add([action = std::move(action)] {
            action();
            return true;
        });
    }
    // Waits until `condition` holds.
    void waitFor(std::function<bool()> condition) { add(std::move(condition)); }

    // The key goes down, repeats `count` times, and comes up.
    void holdKey(int key, Repeats repeats, int count = 8)
    {
        keyDown(key, repeats);
        for (int i = 0; i < count; ++i)
            keyRepeat(key, repeats);
        keyUp(key, repeats);
    }
    void keyDown(int key, Repeats way = Repeats::OneStamp)
    {
        add([key, way] { return deliver(QEvent::KeyPress, key, nextStamp(500), false, way); });
    }
    void keyRepeat(int key, Repeats repeats)
    {
        add([key, repeats] {
            if (!focusTarget())
                return false;
            const quint64 stamp = nextStamp(33);
            const bool marked = repeats == Repeats::Marked;
            // One after the other, as X sends them.
            deliver(QEvent::KeyRelease, key, stamp, marked, repeats);
            deliver(QEvent::KeyPress, key, stamp, marked, repeats);
            return true;
        });
    }
    void keyUp(int key, Repeats way = Repeats::OneStamp)
    {
        add([key, way] { return deliver(QEvent::KeyRelease, key, nextStamp(20), false, way); });
    }
    // A key goes up and another goes down in the same millisecond.
    void keyUpAndDown(int up, int down, Repeats way)
    {
        add([up, down, way] {
            if (!focusTarget())
                return false;
            const quint64 stamp = nextStamp(40);
            deliver(QEvent::KeyRelease, up, stamp, false, way);
            deliver(QEvent::KeyPress, down, stamp, false, way);
            return true;
        });
    }
    // A key goes up, and down again `after` milliseconds later.
    void keyUpAndDownAfter(int key, quint64 after, Repeats way)
    {
        add([key, after, way] {
            if (!focusTarget())
                return false;
            deliver(QEvent::KeyRelease, key, nextStamp(40), false, way);
            deliver(QEvent::KeyPress, key, nextStamp(after), false, way);
            return true;
        });
    }

    // One key event as `way` brings it to the program; false when nothing
    // has the focus to take it.
    static bool deliver(QEvent::Type type, int key, quint64 stamp, bool marked, Repeats)
    {
        return sendToFocus(type, key, stamp, marked);
    }

    void start() { step(); }
    bool done() const { return m_next >= m_steps.size(); }
    // Done, or given up on a step that waited in vain (its number then).
    bool finished() const { return done() || m_stuckAt >= 0; }
    qsizetype stuckAt() const { return m_stuckAt; }

    // Where a key goes: the focused widget; while a question stands, only
    // once it has the focus (the keys wait for it, so that they meet it).
    static QWidget *focusTarget()
    {
        QWidget *focus = QApplication::focusWidget();
        QWidget *modal = QApplication::activeModalWidget();
        if (!focus || (modal && focus->window() != modal))
            return nullptr;
        return focus;
    }

    // One key event as the window system hands it over; false when nothing
    // has the focus to take it.
    static bool sendToFocus(QEvent::Type type, int key, quint64 stamp, bool marked)
    {
        QWidget *to = focusTarget();
        if (!to)
            return false;
        const std::unique_ptr<QKeyEvent> event = keyEvent(type, key, stamp, marked);
        QApplication::sendEvent(to, event.get());
        return true;
    }

    static std::unique_ptr<QKeyEvent> keyEvent(QEvent::Type type, int key, quint64 stamp, bool marked)
    {
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        auto event = std::make_unique<QKeyEvent>(type, key, modifiers, text, marked);
        event->setTimestamp(stamp);
        return event;
    }

    // Closes every dialog that stands (as Escape would), so that each loop
    // it runs ends.
    static void closeDialogs()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
    }

private:
    // The window system's clock in milliseconds, moved on by each new stamp.
    static quint64 nextStamp(quint64 after)
    {
        static quint64 clock = 100000;
        clock += after;
        return clock;
    }

    void step()
    {
        if (finished())
            return;
        // A step may run a question's loop, in which the next turns come:
        // the next turn is asked for, and the step taken off, before it
        // runs; a step that waits is put back.
        QTimer::singleShot(0, this, [this] { step(); });
        const qsizetype at = m_next++;
        if (m_steps[at]() || m_next != at + 1) {
            m_waiting.invalidate();
            return;
        }
        m_next = at;
        if (!m_waiting.isValid()) {
            m_waiting.start();
        } else if (m_waiting.hasExpired(10000)) {
            m_stuckAt = at;
            closeDialogs();
        }
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    qsizetype m_stuckAt = -1;
    QElapsedTimer m_waiting;
};

} // namespace hoardlin::test
