#include "platform/ScreenReaderKeys.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <memory>

namespace hoardlin {

// A key event as the accessibility registry takes it: what happened, the
// key's symbol and code, the modifiers down, when, and the key's text (or
// its symbol's name where its text is not printable). Sent as (uiiiisb), as
// the toolkit's bridge sends it; the registry takes that (and refuses the
// (uiuuisb) its own description names).
struct ScreenReaderDeviceEvent {
    quint32 type = 0;
    qint32 id = 0;
    qint32 hardwareCode = 0;
    qint32 modifiers = 0;
    qint32 timestamp = 0;
    QString text;
    bool isText = false;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ScreenReaderDeviceEvent &event)
{
    argument.beginStructure();
    argument << event.type << event.id << event.hardwareCode << event.modifiers << event.timestamp << event.text
             << event.isText;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ScreenReaderDeviceEvent &event)
{
    argument.beginStructure();
    argument >> event.type >> event.id >> event.hardwareCode >> event.modifiers >> event.timestamp >> event.text
        >> event.isText;
    argument.endStructure();
    return argument;
}

} // namespace hoardlin

Q_DECLARE_METATYPE(hoardlin::ScreenReaderDeviceEvent)

namespace hoardlin {
namespace {

const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kController = QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller");
const QString kControllerInterface = QStringLiteral("org.a11y.atspi.DeviceEventController");
const QString kListenerInterface = QStringLiteral("org.a11y.atspi.DeviceEventListener");

// The registry's kinds of key event.
constexpr quint32 kKeyPressed = 0;
constexpr quint32 kKeyReleased = 1;

// The name a screen reader knows a key by where its text is nothing it can
// print (X's name of the key's symbol).
QString keyName(const QKeyEvent *key)
{
    const bool keypad = key->modifiers() & Qt::KeypadModifier;
    const auto either = [keypad](const char *plain, const char *onKeypad) {
        return QString::fromLatin1(keypad ? onKeypad : plain);
    };
    switch (key->key()) {
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backtab:
        return QStringLiteral("ISO_Left_Tab");
    case Qt::Key_Return:
        return QStringLiteral("Return");
    case Qt::Key_Enter:
        return QStringLiteral("KP_Enter");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Backspace:
        return QStringLiteral("BackSpace");
    case Qt::Key_Delete:
        return either("Delete", "KP_Delete");
    case Qt::Key_Insert:
        return either("Insert", "KP_Insert");
    case Qt::Key_Home:
        return either("Home", "KP_Home");
    case Qt::Key_End:
        return either("End", "KP_End");
    case Qt::Key_PageUp:
        return either("Page_Up", "KP_Page_Up");
    case Qt::Key_PageDown:
        return either("Page_Down", "KP_Page_Down");
    case Qt::Key_Left:
        return either("Left", "KP_Left");
    case Qt::Key_Right:
        return either("Right", "KP_Right");
    case Qt::Key_Up:
        return either("Up", "KP_Up");
    case Qt::Key_Down:
        return either("Down", "KP_Down");
    case Qt::Key_Clear:
        return either("Clear", "KP_Begin");
    case Qt::Key_Shift:
        return QStringLiteral("Shift_L");
    case Qt::Key_Control:
        return QStringLiteral("Control_L");
    case Qt::Key_Alt:
        return QStringLiteral("Alt_L");
    case Qt::Key_AltGr:
        return QStringLiteral("ISO_Level3_Shift");
    case Qt::Key_Meta:
        return QStringLiteral("Super_L");
    case Qt::Key_CapsLock:
        return QStringLiteral("Caps_Lock");
    case Qt::Key_NumLock:
        return QStringLiteral("Num_Lock");
    case Qt::Key_ScrollLock:
        return QStringLiteral("Scroll_Lock");
    case Qt::Key_Menu:
        return QStringLiteral("Menu");
    case Qt::Key_Print:
        return QStringLiteral("Print");
    case Qt::Key_Pause:
        return QStringLiteral("Pause");
    default:
        break;
    }
    if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key->key() - Qt::Key_F1 + 1);
    return QString();
}

ScreenReaderDeviceEvent deviceEventOf(const QKeyEvent *key)
{
    ScreenReaderDeviceEvent event;
    event.type = key->type() == QEvent::KeyPress ? kKeyPressed : kKeyReleased;
    event.id = qint32(key->nativeVirtualKey());
    event.hardwareCode = qint32(key->nativeScanCode());
    // The window system's own modifier bits, which are the registry's.
    event.modifiers = qint32(key->nativeModifiers() & 0xFFFF);
    event.timestamp = qint32(quint32(key->timestamp()));
    const QString text = key->text();
    event.isText = !text.isEmpty() && text.at(0).isPrint();
    event.text = event.isText ? text : keyName(key);
    return event;
}

// Takes the window system's key events before the accessibility bridge,
// asks the registry about them, and hands on, in order, those not kept.
class KeyAsker : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
public:
    KeyAsker()
    {
        qDBusRegisterMetaType<ScreenReaderDeviceEvent>();
        m_giveUp.setSingleShot(true);
        m_giveUp.setTimerType(Qt::PreciseTimer);
        connect(&m_giveUp, &QTimer::timeout, this, &KeyAsker::giveUp);
        QAccessible::installActivationObserver(this);
        if (QAccessible::isActive())
            accessibilityActiveChanged(true);
    }
    ~KeyAsker() override { QAccessible::removeActivationObserver(this); }

    void toFront()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    void accessibilityActiveChanged(bool active) override
    {
        if (!active)
            return;
        // The bridge puts its filter in front as accessibility turns on,
        // before or after telling so: this goes in front now and again once
        // the bridge is done.
        toFront();
        QMetaObject::invokeMethod(this, [this] { toFront(); }, Qt::QueuedConnection);
        // The bridge is on the desktop's platforms alone.
        if (QGuiApplication::platformName() == QLatin1String("xcb")
            || QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            findBus();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Before a key press from the window system comes to its window,
        // the toolkit offers the key to the window as a shortcut override
        // and, where nothing claims it, fires the shortcut it matches. While
        // keys are asked about, that override is claimed here, so that the
        // press comes to its window and is asked about. A press not kept is
        // offered again as it goes on, by the program to the widget with the
        // focus, which passes: its shortcut fires then, in the key's turn.
        if (event->type() == QEvent::ShortcutOverride) {
            if (!event->spontaneous() || !watched->isWindowType() || !asking())
                return false;
            event->accept();
            return true;
        }
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWindowType())
            return false;
        // Only what the window system hands to a window: the keys this hands
        // on come again, sent by the program, and pass. A key without a time
        // stamp that this did not send is the bridge's copy of one it took:
        // its filter came in front again, unseen, and this goes back there.
        if (!event->spontaneous()) {
            if (static_cast<const QKeyEvent *>(event)->timestamp() == 0 && event != m_sending)
                QMetaObject::invokeMethod(this, &KeyAsker::toFront, Qt::QueuedConnection);
            return false;
        }
        if (m_keys.empty() && (!m_bus.isConnected() || !QAccessible::isActive()))
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        Key taken;
        taken.to = static_cast<QWindow *>(watched);
        taken.event.reset(key->clone());
        if (m_listening && m_bus.isConnected()) {
            QDBusMessage question =
                QDBusMessage::createMethodCall(kRegistry, kController, kControllerInterface,
                                               QStringLiteral("NotifyListenersSync"));
            question << QVariant::fromValue(deviceEventOf(key));
            // The bus's own wait is far longer: an answer that comes after
            // the key has gone on is still taken off the bus, and dropped.
            taken.asked = new QDBusPendingCallWatcher(m_bus.asyncCall(question, 20 * kAnswerWaitMs), this);
            taken.deadline = QDeadlineTimer(kAnswerWaitMs, Qt::PreciseTimer);
            connect(taken.asked, &QDBusPendingCallWatcher::finished, this, &KeyAsker::answered);
        } else {
            taken.answer = Answer::NotKept;
        }
        m_keys.push_back(std::move(taken));
        handOn();
        return true;
    }

private:
    // Whether the next key the window system hands on is asked about, or
    // waits for one that is: where neither, it takes the toolkit's own way.
    bool asking() const
    {
        return !m_keys.empty() || (m_listening && m_bus.isConnected() && QAccessible::isActive());
    }

    enum class Answer { Waiting, Kept, NotKept };
    struct Key {
        QPointer<QWindow> to;
        std::unique_ptr<QKeyEvent> event;
        QDBusPendingCallWatcher *asked = nullptr;
        QDeadlineTimer deadline;
        Answer answer = Answer::Waiting;
    };

    // The answer about the key this call asked about, and no other; none
    // where that key has gone on already (its answer came too late).
    void answered(QDBusPendingCallWatcher *call)
    {
        call->deleteLater();
        const QDBusPendingReply<bool> reply = *call;
        for (Key &key : m_keys) {
            if (key.asked != call)
                continue;
            key.asked = nullptr;
            key.answer = !reply.isError() && reply.value() ? Answer::Kept : Answer::NotKept;
            break;
        }
        handOn();
    }

    // The keys whose answers have not come in time go on as not kept.
    void giveUp()
    {
        bool late = false;
        for (Key &key : m_keys) {
            if (key.answer == Answer::Waiting && key.deadline.hasExpired()) {
                key.asked = nullptr;
                key.answer = Answer::NotKept;
                late = true;
            }
        }
        if (late && !m_saidLate) {
            m_saidLate = true;
            qWarning("The screen reader did not answer about a key within %d ms; the keys it answers that late "
                     "about are passed on to the program.",
                     kAnswerWaitMs);
        }
        handOn();
    }

    // Hands on the keys at the front whose answers have come. Each is taken
    // off before it goes on: the key may open a question, whose loop hands
    // on the keys after it.
    void handOn()
    {
        while (!m_keys.empty() && m_keys.front().answer != Answer::Waiting) {
            Key key = std::move(m_keys.front());
            m_keys.pop_front();
            if (key.answer == Answer::NotKept && key.to) {
                const QEvent *const before = m_sending;
                m_sending = key.event.get();
                QCoreApplication::sendEvent(key.to, key.event.get());
                m_sending = before;
            }
        }
        // The wait of the first key still waiting, which is the first to end.
        for (const Key &key : m_keys) {
            if (key.answer == Answer::Waiting) {
                m_giveUp.start(int(qMax<qint64>(0, key.deadline.remainingTime())));
                return;
            }
        }
        m_giveUp.stop();
    }

    // The accessibility bus, as the session bus names it, and whether a
    // client listens to keys there.
    void findBus()
    {
        if (m_bus.isConnected() || m_finding)
            return;
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected())
            return;
        m_finding = true;
        const QDBusMessage question = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress"));
        auto *call = new QDBusPendingCallWatcher(session.asyncCall(question), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            m_finding = false;
            const QDBusPendingReply<QString> reply = *call;
            if (reply.isError() || reply.value().isEmpty())
                return;
            m_bus = QDBusConnection::connectToBus(reply.value(), QStringLiteral("hoardlin-screen-reader-keys"));
            if (!m_bus.isConnected())
                return;
            for (const char *change : {"KeystrokeListenerRegistered", "KeystrokeListenerDeregistered"}) {
                m_bus.connect(QString(), kController, kListenerInterface, QString::fromLatin1(change), this,
                              SLOT(listenersChanged()));
            }
            // The bridge puts its filter in front again each time a client
            // registers for events or stops listening to them, once it has
            // asked the registry (and waited for its answer) what they are.
            for (const char *change : {"EventListenerRegistered", "EventListenerDeregistered"}) {
                m_bus.connect(QString(), QStringLiteral("/org/a11y/atspi/registry"), kRegistry,
                              QString::fromLatin1(change), this, SLOT(bridgeMovedItsFilter()));
            }
            // A registered listener counts at once; the registry's list
            // then tells whether any is left.
            listenersChanged();
        });
    }

private slots:
    // The bridge takes the same news on its own connection, which may come
    // a little before this or after: this goes to the front now, and again
    // when the bridge has surely done so.
    void bridgeMovedItsFilter()
    {
        toFront();
        for (const int ms : {100, 500, 2000})
            QTimer::singleShot(ms, this, &KeyAsker::toFront);
    }

    void listenersChanged()
    {
        const QDBusMessage question =
            QDBusMessage::createMethodCall(kRegistry, kController, kControllerInterface,
                                           QStringLiteral("GetKeystrokeListeners"));
        auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(question), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusMessage reply = call->reply();
            // A registry that cannot list its listeners is asked about
            // every key.
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                m_listening = true;
                return;
            }
            const auto list = reply.arguments().constFirst().value<QDBusArgument>();
            list.beginArray();
            m_listening = !list.atEnd();
        });
    }

private:
    QDBusConnection m_bus{QString()};
    bool m_finding = false;
    bool m_listening = false;
    bool m_saidLate = false;
    const QEvent *m_sending = nullptr; // the key this is handing on
    std::deque<Key> m_keys;
    QTimer m_giveUp;
};

} // namespace

void askScreenReaderAboutKeys()
{
    static QPointer<QCoreApplication> on;
    static KeyAsker *asker = nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (on != app) {
        on = app;
        asker = new KeyAsker;
        asker->setParent(app);
    }
    asker->toFront();
}

} // namespace hoardlin

#include "ScreenReaderKeys.moc"
