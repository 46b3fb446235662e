#include "platform/KeyPresses.h"

#include <QKeyEvent>

#include <array>

namespace hoardlin {

int keySlotOf(int key)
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

namespace {

// What was last judged of each of the three keys.
class Judge {
public:
    bool isRepeat(const QKeyEvent *event)
    {
        const int slot = keySlotOf(event->key());
        if (slot < 0 || !isKeyEvent(event))
            return event->isAutoRepeat();
        Key &seen = m_keys[std::size_t(slot)];
        // The shortcut check goes before its press and is judged as that
        // press will be; the press itself is what is remembered.
        if (event->type() == QEvent::ShortcutOverride)
            return event->isAutoRepeat() || pairs(seen, event);
        // On its way from a widget to its parents an event is the one
        // judged already.
        if (seen.event == event && seen.type == event->type() && seen.stamp == event->timestamp()
            && seen.marked == event->isAutoRepeat())
            return seen.repeat;
        const bool repeat = event->isAutoRepeat() || (event->type() == QEvent::KeyPress && pairs(seen, event));
        seen.event = event;
        seen.type = event->type();
        seen.stamp = event->timestamp();
        seen.marked = event->isAutoRepeat();
        seen.repeat = repeat;
        return repeat;
    }

private:
    struct Key {
        const QKeyEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
        quint64 stamp = 0;
        bool marked = false;
        bool repeat = false;
    };

    static bool pairs(const Key &before, const QKeyEvent *press)
    {
        return press->timestamp() != 0 && before.type == QEvent::KeyRelease && before.stamp == press->timestamp();
    }

    std::array<Key, 3> m_keys;
};

Judge &judge()
{
    static Judge j;
    return j;
}

} // namespace

bool isKeyRepeat(const QKeyEvent *event)
{
    return judge().isRepeat(event);
}

} // namespace hoardlin
