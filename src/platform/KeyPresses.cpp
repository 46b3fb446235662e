#include "platform/KeyPresses.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <QHash>
#include <QSet>
#include <QKeyEvent>
#include <QPointer>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <deque>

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

// How many events of one key code the record keeps: far more than can come
// between an event and the copy of it that a screen reader's bridge posts.
constexpr std::size_t kKeptPerKey = 256;

// One key event as it came off the X connection.
struct NativeKey {
    bool press = false;
    quint32 time = 0;
    bool goesDown = false;   // a press: the key going down, not held
    bool matched = false;    // a key event that reached the program stood for it
    quint64 downNumber = 0;  // which time the key went down, counted from the first
    quint32 window = 0;      // the X window it went to
};

// Whether an X window is one of the program's windows still.
bool isLiveWindow(quint32 window)
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [window](const QWindow *w) { return w->handle() && quint32(w->winId()) == window; });
}

// What the X connection said of each key code, oldest first.
class NativeRecord : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t kind = event->response_type & ~0x80;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        add(kind == XCB_KEY_PRESS, key->detail, key->time, key->event);
        return false;
    }

    // The entry that `event` stands for and the one after it (null where
    // there is none): by time stamp, or for a copy without one, the first
    // of its kind not matched yet (that went to `window`, where it is
    // known). With `match`, the entry is taken as reached, and those before
    // it (never reached: a screen reader kept them) are let go.
    std::pair<NativeKey *, NativeKey *> find(const QKeyEvent *event, bool match, const QWindow *window = nullptr)
    {
        const quint32 code = event->nativeScanCode();
        const auto it = m_codes.find(code);
        if (code == 0 || it == m_codes.end())
            return {};
        std::deque<NativeKey> &record = it.value();
        const bool press = event->type() != QEvent::KeyRelease;
        std::size_t at = record.size();
        if (event->timestamp() != 0) {
            const auto stamp = quint32(event->timestamp());
            for (std::size_t i = record.size(); i-- > 0;) {
                if (record[i].press == press && record[i].time == stamp) {
                    at = i;
                    break;
                }
            }
        } else {
            forgetKept(record);
            const quint32 to = window && window->handle() ? quint32(window->winId()) : 0;
            for (std::size_t i = 0; i < record.size(); ++i) {
                if (record[i].press == press && !record[i].matched && (to == 0 || record[i].window == to)) {
                    at = i;
                    break;
                }
            }
        }
        if (at == record.size())
            return {};
        if (match) {
            record[at].matched = true;
            record.erase(record.begin(), record.begin() + std::ptrdiff_t(at));
            at = 0;
        }
        return {&record[at], at + 1 < record.size() ? &record[at + 1] : nullptr};
    }

private:
    // A copy comes in order, after every event the bridge took before it
    // has been answered. A time the key went down of which nothing reached
    // the program, and after which it went down again, was the screen
    // reader's (its command, pressed or held): a copy is none of its events.
    // Nor is one of an event that went to a window now gone: the bridge
    // posts no copy to it.
    // (Should the copy be of it after all, two quick presses that both came
    // before the first one's copies, the copy is judged as the later press;
    // the copies of the later one then match nothing and go by their mark,
    // and each press still acts once.)
    static void forgetKept(std::deque<NativeKey> &record)
    {
        record.erase(std::remove_if(record.begin(), record.end(),
                                    [](const NativeKey &key) { return !key.matched && !isLiveWindow(key.window); }),
                     record.end());
        if (record.empty())
            return;
        const quint64 latest = record.back().downNumber;
        QSet<quint64> reached;
        for (const NativeKey &key : record) {
            if (key.matched)
                reached.insert(key.downNumber);
        }
        record.erase(std::remove_if(record.begin(), record.end(),
                                    [&](const NativeKey &key) {
                                        return key.downNumber != latest && !reached.contains(key.downNumber);
                                    }),
                     record.end());
    }

    void add(bool press, quint32 code, quint32 time, quint32 window)
    {
        std::deque<NativeKey> &record = m_codes[code];
        // X repeats a held key as a release and a press with one time
        // stamp; a press at any other time is the key going down.
        const bool held = press && !record.empty() && !record.back().press && record.back().time == time;
        quint64 &downs = m_downs[code];
        if (press && !held)
            ++downs;
        record.push_back({press, time, press && !held, false, downs, window});
        while (record.size() > kKeptPerKey)
            record.pop_front();
    }

    QHash<quint32, std::deque<NativeKey>> m_codes;
    QHash<quint32, quint64> m_downs;
};

NativeRecord &nativeRecord()
{
    static NativeRecord record;
    return record;
}

// What was last judged of each of the three keys, for the keys' events
// that come with no record of the window system's.
class Judge {
public:
    bool isRepeat(const QKeyEvent *event, const QWindow *cameTo)
    {
        const int slot = keySlotOf(event->key());
        if (slot < 0 || !isKeyEvent(event))
            return event->isAutoRepeat();
        Key &seen = m_keys[std::size_t(slot)];
        // The shortcut check goes before its press and is judged as that
        // press will be; the press itself is what is remembered.
        if (event->type() == QEvent::ShortcutOverride) {
            if (const auto [native, next] = nativeRecord().find(event, false); native)
                return event->isAutoRepeat() || !native->goesDown;
            return event->isAutoRepeat() || pairs(seen, event);
        }
        // On its way from a widget to its parents an event is the one
        // judged already. (One with no time stamp is judged again: another
        // may have taken its place since, and is judged alike anyway.)
        if (seen.event == event && seen.type == event->type() && seen.stamp == event->timestamp()
            && seen.stamp != 0 && seen.marked == event->isAutoRepeat())
            return seen.repeat;
        bool repeat = event->isAutoRepeat();
        if (const auto [native, next] = nativeRecord().find(event, true, cameTo); native) {
            // A copy is the event it stands for from now on.
            if (event->timestamp() == 0)
                const_cast<QKeyEvent *>(event)->setTimestamp(native->time);
            if (native->press)
                repeat = repeat || !native->goesDown;
            else
                repeat = repeat || (next && next->press && next->time == native->time);
        } else if (event->type() == QEvent::KeyPress) {
            repeat = repeat || pairs(seen, event);
        }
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

void recordKeyPresses()
{
    static QPointer<QCoreApplication> on;
    QCoreApplication *app = QCoreApplication::instance();
    if (app && on != app) {
        app->installNativeEventFilter(&nativeRecord());
        on = app;
    }
}

bool isKeyRepeat(const QKeyEvent *event, const QWindow *cameTo)
{
    return judge().isRepeat(event, cameTo);
}

bool isKeyUpKnown(const QKeyEvent *release)
{
    if (release->type() != QEvent::KeyRelease || keySlotOf(release->key()) < 0)
        return false;
    const auto [native, next] = nativeRecord().find(release, false);
    return native && next;
}

} // namespace hoardlin
