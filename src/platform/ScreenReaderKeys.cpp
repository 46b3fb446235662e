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
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>

#include "platform/AccessibilityOn.h"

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

// What tells one key on the keyboard from another while it is held: its
// hardware code, or the toolkit's key where the window system gave none.
quint64 heldKeyOf(const QKeyEvent *key)
{
    return key->nativeScanCode() != 0 ? quint64(key->nativeScanCode()) : (quint64(1) << 32) | quint32(key->key());
}

// The bus gave up waiting: no answer of the registry's.
bool isNoAnswer(const QDBusError &error)
{
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout
        || error.type() == QDBusError::TimedOut;
}

// Takes the window system's key events before the accessibility bridge,
// asks the registry about them, and hands on, in order, those not kept.
class KeyAsker : public QObject {
    Q_OBJECT
public:
    KeyAsker()
    {
        qDBusRegisterMetaType<ScreenReaderDeviceEvent>();
        m_clock.start();
        m_guard.setSingleShot(true);
        m_guard.setTimerType(Qt::PreciseTimer);
        connect(&m_guard, &QTimer::timeout, this, &KeyAsker::guardEnded);
        // X sends a repeat's release and press together; they come apart
        // only where the program looks between them.
        m_tell.setSingleShot(true);
        m_tell.setInterval(50);
        connect(&m_tell, &QTimer::timeout, this, &KeyAsker::tellTheRelease);
        // The bridge is on the desktop's platforms alone.
        callWhenAccessibilityTurnsOn(this, [this] {
            if (QGuiApplication::platformName() == QLatin1String("xcb")
                || QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
                findBus();
        });
    }

    // The one rule of this filter's place: it goes in front of every
    // application filter as each key press comes, at the shortcut check the
    // toolkit sends the window right before the press. The bridge's filter
    // lets that check pass (it takes presses and releases alone), wherever
    // it stands, and nothing runs between the check and its press.
    void takeTheFront()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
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
            if (!event->spontaneous() || !watched->isWindowType())
                return false;
            takeTheFront();
            if (!asking())
                return false;
            event->accept();
            return true;
        }
        // Only what the window system hands to a window: the keys this hands
        // on come again, sent by the program, and pass.
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !watched->isWindowType()
            || !event->spontaneous())
            return false;
        if (!asking())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool press = key->type() == QEvent::KeyPress;
        const quint64 held = heldKeyOf(key);
        // A release not told yet is told before anything else is asked,
        // unless this is the press of a repeat (X) that makes it none.
        if (m_untold) {
            if (press && heldKeyOf(m_untold.get()) == held && key->timestamp() != 0
                && m_untold->timestamp() == key->timestamp())
                m_untold.reset();
            else
                tellTheRelease();
        }
        Key taken;
        taken.to = static_cast<QWindow *>(watched);
        taken.event.reset(key->clone());
        const auto down = m_down.find(held);
        // A repeat of a held key, marked or (X) a press with the time stamp
        // of the release before it, is no new question: it goes as its press
        // went. A release follows its press too, and the reader is told of
        // it (once it is known not to be a repeat's: a moment later, or
        // before the next key), but it waits for no answer of its own.
        const bool repeat = key->isAutoRepeat()
                            || (press && down != m_down.end() && down->released && key->timestamp() != 0
                                && down->releasedAt == key->timestamp());
        if (down != m_down.end() && (repeat || !press)) {
            taken.decision = down->decision;
            if (!repeat) {
                m_untold.reset(key->clone());
                m_tell.start();
                down->released = true;
                down->releasedAt = key->timestamp();
            }
        } else {
            taken.decision = std::make_shared<Decision>();
            ask(key, taken.decision);
            if (press)
                m_down.insert(held, Down{taken.decision, false, 0});
        }
        m_keys.push_back(std::move(taken));
        handOn();
        return true;
    }

private:
    enum class Answer { Waiting, Kept, NotKept };
    // What becomes of a key press, and of its repeats and release.
    struct Decision {
        Answer answer = Answer::Waiting;
    };
    struct Key {
        QPointer<QWindow> to;
        std::unique_ptr<QKeyEvent> event;
        std::shared_ptr<Decision> decision;
    };
    // A question put to the registry, in the order asked, which is the order
    // it answers in: it starts on one when it has answered the one before.
    struct Question {
        QDBusPendingCallWatcher *call = nullptr;
        qint64 askedAt = 0;
        std::shared_ptr<Decision> decision; // none for a release, which follows its press
    };
    // A key that went down: its press's decision, and the time stamp of its
    // last release, which a press of a repeat (X) carries too.
    struct Down {
        std::shared_ptr<Decision> decision;
        bool released = false;
        quint64 releasedAt = 0;
    };

    // Tells the reader of the release kept back.
    void tellTheRelease()
    {
        m_tell.stop();
        if (const std::unique_ptr<QKeyEvent> release = std::move(m_untold))
            ask(release.get(), nullptr);
    }

    bool listening() const { return m_readers > 0 && m_bus.isConnected() && QAccessible::isActive(); }

    // Whether the next key the window system hands on is taken here: where
    // a reader listens, or where a key taken before still waits (none
    // overtakes it). Else the key takes the toolkit's own way.
    bool asking() const { return !m_keys.empty() || listening(); }

    // The registry's wait, one reader after the other, and a margin: the
    // program's own wait is a guard for a registry that never answers.
    int guardMs() const { return kRegistryWaitMs * qMax(1, m_readers) + kGuardMarginMs; }

    // Asks the registry about `key` where a reader listens. Where it holds
    // keys for the answer, `decision` waits for it; else (no reader, or one
    // that has stopped answering) the key goes on as not kept, and is asked
    // about all the same so that the reader hears it.
    void ask(const QKeyEvent *key, const std::shared_ptr<Decision> &decision)
    {
        if (decision && (!listening() || !m_holding))
            decision->answer = Answer::NotKept;
        if (!listening())
            return;
        QDBusMessage question =
            QDBusMessage::createMethodCall(kRegistry, kController, kControllerInterface,
                                           QStringLiteral("NotifyListenersSync"));
        question << QVariant::fromValue(deviceEventOf(key));
        // The bus's own wait is longer than the guard: an answer that comes
        // after the guard is still taken off the bus, and tells whether the
        // reader answers again.
        Question asked;
        asked.call = new QDBusPendingCallWatcher(m_bus.asyncCall(question, 4 * guardMs()), this);
        asked.askedAt = m_clock.elapsed();
        if (decision && decision->answer == Answer::Waiting)
            asked.decision = decision;
        connect(asked.call, &QDBusPendingCallWatcher::finished, this, &KeyAsker::answered);
        m_questions.push_back(std::move(asked));
        waitForTheFirst();
    }

    // When the registry could start on the first question: once it was
    // asked, and once the one before it was answered.
    qint64 startOfTheFirst() const { return qMax(m_questions.front().askedAt, m_lastAnswerAt); }

    void waitForTheFirst()
    {
        if (m_questions.empty()) {
            m_guard.stop();
            return;
        }
        m_guard.start(int(qMax<qint64>(0, startOfTheFirst() + guardMs() - m_clock.elapsed())));
    }

    // The registry's answer about the key this call asked about, and no
    // other.
    void answered(QDBusPendingCallWatcher *call)
    {
        call->deleteLater();
        const QDBusPendingReply<bool> reply = *call;
        const auto asked = std::find_if(m_questions.begin(), m_questions.end(),
                                        [call](const Question &question) { return question.call == call; });
        const bool noAnswer = reply.isError() && isNoAnswer(reply.error());
        if (asked == m_questions.end()) {
            // Given up on by the guard: the registry answers at last.
            if (!noAnswer)
                m_lastAnswerAt = m_clock.elapsed();
            return;
        }
        const qint64 took = m_clock.elapsed() - qMax(asked->askedAt, m_lastAnswerAt);
        const std::shared_ptr<Decision> decision = asked->decision;
        m_questions.erase(asked);
        if (!noAnswer)
            m_lastAnswerAt = m_clock.elapsed();
        // Whatever the registry answers in its time is the answer: a kept
        // key stays kept, however late.
        const bool kept = !reply.isError() && reply.value();
        if (decision && decision->answer == Answer::Waiting)
            decision->answer = kept ? Answer::Kept : Answer::NotKept;
        if (noAnswer || took >= qint64(kRegistryWaitMs) * qMax(1, m_readers))
            readerStopped();
        else if (kept)
            readerAnswers();
        handOn();
        waitForTheFirst();
    }

    // The registry has not answered the first question within the guard.
    void guardEnded()
    {
        if (m_questions.empty())
            return;
        m_lastAnswerAt = m_clock.elapsed();
        m_questions.pop_front();
        readerStopped();
        handOn();
        waitForTheFirst();
    }

    // A reader has stopped answering (the registry gave up on it, or never
    // answered): the keys waiting go on as not kept, in order, and the keys
    // after them are asked about without waiting, until every reader
    // answers again (a ping) or the readers change.
    void readerStopped()
    {
        for (Key &key : m_keys) {
            if (key.decision->answer == Answer::Waiting)
                key.decision->answer = Answer::NotKept;
        }
        if (!m_holding)
            return;
        m_holding = false;
        if (!m_saidLate) {
            m_saidLate = true;
            qWarning("The screen reader did not answer about a key in time; keys are passed on to the program "
                     "without waiting for it until it answers again.");
        }
        const quint64 round = ++m_pingRound;
        m_unanswered = m_readerNames;
        for (const QString &name : std::as_const(m_readerNames))
            ping(name, round);
    }

    void ping(const QString &name, quint64 round)
    {
        const QDBusMessage question = QDBusMessage::createMethodCall(
            name, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(question, 20 * guardMs()), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this, name, round](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            if (round != m_pingRound || m_holding)
                return;
            if (call->isError()) {
                // Asked again a while later, as long as it is a reader.
                QTimer::singleShot(guardMs(), this, [this, name, round] {
                    if (round == m_pingRound && !m_holding && m_unanswered.contains(name))
                        ping(name, round);
                });
                return;
            }
            m_unanswered.removeAll(name);
            if (m_unanswered.isEmpty())
                readerAnswers();
        });
    }

    void readerAnswers()
    {
        m_holding = true;
        ++m_pingRound;
    }

    // Hands on the keys at the front whose answers have come. Each is taken
    // off before it goes on: the key may open a question, whose loop hands
    // on the keys after it.
    void handOn()
    {
        while (!m_keys.empty() && m_keys.front().decision->answer != Answer::Waiting) {
            Key key = std::move(m_keys.front());
            m_keys.pop_front();
            if (key.decision->answer == Answer::NotKept && key.to)
                QCoreApplication::sendEvent(key.to, key.event.get());
        }
    }

    // The accessibility bus, as the session bus names it, and the readers
    // that listen to keys there.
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
            listenersChanged();
        });
    }

private slots:
    // A reader registered or left: the registry's list tells who listens
    // now, and the keys are held for their answers again. A reader
    // registers each of its listeners one by one: one look at a time.
    void listenersChanged()
    {
        m_holding = true;
        ++m_pingRound;
        if (m_listing) {
            m_listAgain = true;
            return;
        }
        m_listing = true;
        const QDBusMessage question =
            QDBusMessage::createMethodCall(kRegistry, kController, kControllerInterface,
                                           QStringLiteral("GetKeystrokeListeners"));
        auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(question), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            m_listing = false;
            const QDBusMessage reply = call->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                // A registry that cannot list its listeners is asked about
                // every key, as of one reader.
                m_readers = 1;
                m_readerNames.clear();
            } else {
                // Each listener as (bus name, path, ...): a reader registers
                // one for each set of modifiers, and is asked once a key.
                QSet<QPair<QString, QString>> objects;
                QStringList names;
                const auto list = reply.arguments().constFirst().value<QDBusArgument>();
                list.beginArray();
                while (!list.atEnd()) {
                    QString name;
                    QDBusObjectPath path;
                    list.beginStructure();
                    list >> name >> path;
                    list.endStructure();
                    objects.insert({name, path.path()});
                    if (!names.contains(name))
                        names << name;
                }
                list.endArray();
                m_readers = int(objects.size());
                m_readerNames = names;
            }
            if (m_listAgain) {
                m_listAgain = false;
                listenersChanged();
            }
        });
    }

private:
    // The registry waits this long for each reader's answer about a key,
    // and then answers "not kept" and stops waiting for that reader until it
    // answers again.
    static constexpr int kRegistryWaitMs = 3000;
    static constexpr int kGuardMarginMs = 2000;

    QDBusConnection m_bus{QString()};
    bool m_finding = false;
    bool m_listing = false;
    bool m_listAgain = false;
    int m_readers = 0;          // the listeners' objects the registry asks, one after the other
    QStringList m_readerNames;  // their connections
    bool m_holding = true;      // whether keys wait for the readers' answers
    bool m_saidLate = false;
    quint64 m_pingRound = 0;
    QStringList m_unanswered;   // readers pinged that have not answered
    QElapsedTimer m_clock;
    qint64 m_lastAnswerAt = 0;
    std::deque<Question> m_questions;
    std::deque<Key> m_keys;
    QHash<quint64, Down> m_down;
    QTimer m_guard;
    std::unique_ptr<QKeyEvent> m_untold; // a release the reader is not told of yet
    QTimer m_tell;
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
        asker->takeTheFront();
    }
}

} // namespace hoardlin

#include "ScreenReaderKeys.moc"
