// Keys typed and held while a screen reader listens to the keyboard, for
// real: the real program on an X server of its own, with a session bus, the
// accessibility bus and its registry, Qt's accessibility bridge, and an
// accessibility client that registers for key events as a screen reader
// does, keeps some keys (its commands) and answers, at once or late. The X
// server sends a held key's repeats.
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FrameTestSupport.h"
#include "RunningServer.h"
#include "TestSupport.h"

using namespace hoardlin;

namespace {

using test::Server;
using test::sessionBusCommand;

// What a command prints, where it ends well within the time; empty where
// it does not. `inTheChild` (where given) runs in its process before the
// command.
QByteArray output(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  const std::function<void()> &inTheChild = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (inTheChild)
        process.setChildProcessModifier(inTheChild);
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(10000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray printed = process.readAllStandardOutput();
    return printed.isEmpty() ? QByteArray("\n") : printed;
}

// What both clients begin with: find(), the first showing control below
// `node` of one of the roles with the name.
const char kFindShowing[] = R"(import sys
import time
import pyatspi

def find(node, roles, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRole() != pyatspi.ROLE_APPLICATION and not node.getState().contains(pyatspi.STATE_SHOWING):
            return None
        if node.getRole() in roles and node.name == name:
            return node
        for child in node:
            hit = find(child, roles, name, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        pass
    return None

)";

// The accessibility client: registers for key events, keeping those whose
// text is one of `keep` (answered `keep_ms` after their press comes, their
// release at once) and answering the others, `all_ms` late, that it keeps
// nothing; says "key" with whether each was pressed. It finds the program's
// window, opens the named tab and gives the control of the named role
// ("check" or "text") and name the focus; then says "ready" with the box's
// checked state, or with the view's text, the caret put at its end. Then it
// says "toggled" each time the box's checked state changes, with whether it
// is checked, or "text" with the view's text each time it changes.
const char kClient[] = R"(from gi.repository import GLib

app_name, tab_name, role_name, target_name, keep, keep_ms, all_ms = sys.argv[1:8]
keep = set(k for k in keep.split(",") if k)
keep_ms = int(keep_ms)
all_ms = int(all_ms)
role = {"check": [pyatspi.ROLE_CHECK_BOX], "text": [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY]}[role_name]
found = {}

def say(*words):
    print(*words, flush=True)

def checked(box):
    return int(box.getState().contains(pyatspi.STATE_CHECKED))

def text_of(view):
    return repr(view.queryText().getText(0, -1))

def on_key(event):
    pressed = event.type == pyatspi.KEY_PRESSED_EVENT
    say("key", "pressed" if pressed else "released")
    if event.event_string in keep:
        if pressed and keep_ms:
            time.sleep(keep_ms / 1000)
        return True
    if all_ms:
        time.sleep(all_ms / 1000)
    return False

def on_checked(event):
    if found.get("target") is not None and event.source == found["target"]:
        say("toggled", int(event.detail1 != 0))

def on_text(event):
    if found.get("ready") and event.source == found["target"]:
        say("text", text_of(found["target"]))

def step():
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == app_name), None)
    if app is None:
        return True
    if "tab" not in found:
        tab = find(app, [pyatspi.ROLE_PAGE_TAB], tab_name)
        if tab is not None:
            found["tab"] = tab
            tab.queryAction().doAction(0)
        return True
    target = found.get("target") or find(app, role, target_name)
    if target is None:
        return True
    found["target"] = target
    if not target.getState().contains(pyatspi.STATE_FOCUSED):
        target.queryComponent().grabFocus()
        return True
    if role_name == "check":
        say("ready", checked(target))
    else:
        text = target.queryText()
        text.setCaretOffset(text.characterCount)
        found["ready"] = True
        say("ready", text_of(target))
    return False

pyatspi.Registry.registerKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                           mask=pyatspi.allModifiers())
pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
pyatspi.Registry.registerEventListener(on_text, "object:text-changed")
GLib.timeout_add(200, step)
pyatspi.Registry.start()
)";

// A second client, asked once the first is ready: says "entry" with the
// names of its windows for each application on the desktop with the given
// process id; then presses the showing "Save To Phone / PC" button, waits
// (15 s at most) for a text named "File name:" to be showing below one of
// them, and says the entries again and "field" with the name of each
// application where it shows.
const char kEntries[] = R"(pid = int(sys.argv[1])

def ours():
    return [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid]

def say_entries():
    for app in ours():
        print("entry", " | ".join(child.name for child in app), flush=True)

say_entries()
button = next(b for b in (find(a, [pyatspi.ROLE_PUSH_BUTTON], "Save To Phone / PC") for a in ours()) if b is not None)
button.queryAction().doAction(0)
fields = []
for tried in range(30):
    fields = [a.name for a in ours() if find(a, [pyatspi.ROLE_TEXT], "File name:") is not None]
    if fields:
        break
    time.sleep(0.5)
say_entries()
for name in fields:
    print("field", name, flush=True)
)";

// Ends a process the case started: asked first (the bus launcher ends the
// accessibility bus it started), killed where it does not end.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// What a case needs: an X server, a session bus, the accessibility bus
// turned on as a desktop does for a screen reader, the program on fresh
// data with its window given the keyboard, and the client.
class ReaderDesktop {
public:
    ~ReaderDesktop()
    {
        end(client);
        end(program);
        end(accessibility);
    }

    // Why the case cannot run here, or empty.
    static QString missing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return QStringLiteral("no X server to start: Xvfb is not installed (xvfb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("no way to press keys on the X server: xdotool is not installed (xdotool)");
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
            return QStringLiteral("no session bus: dbus-daemon or dbus-send is not installed (dbus-daemon, dbus-bin)");
        if (!QFileInfo(launcher()).isExecutable())
            return QStringLiteral("no accessibility bus: its launcher is not installed (at-spi2-core)");
        if (python().isEmpty() || output(python(), {QStringLiteral("-c"), QStringLiteral("import pyatspi")}).isEmpty())
            return QStringLiteral("no accessibility client: Python's pyatspi is not installed (python3-pyatspi)");
        return QString();
    }

    // Everything up to the client's "ready", the program started with
    // `also` in its environment besides its own; false, with why, where
    // something did not come.
    bool start(const QStringList &clientArguments, QString *why,
               const QProcessEnvironment &also = QProcessEnvironment())
    {
        const QString runtime = session.filePath(QStringLiteral("runtime"));
        const QString data = session.filePath(QStringLiteral("data"));
        if (!session.isValid() || !QDir().mkpath(runtime) || !QDir().mkpath(data)
            || ::chmod(QFile::encodeName(runtime).constData(), 0700) != 0) {
            *why = QStringLiteral("no folders");
            return false;
        }
        if (m_user) {
            for (const QString &folder : {session.path(), runtime, data}) {
                if (::chown(QFile::encodeName(folder).constData(), m_user->uid, m_user->gid) != 0) {
                    *why = folder + QStringLiteral(": ") + qt_error_string(errno);
                    return false;
                }
            }
            bus.setChildProcessModifier(m_user->become);
            accessibility.setChildProcessModifier(m_user->become);
            program.setChildProcessModifier(m_user->become);
            client.setChildProcessModifier(m_user->become);
        }
        QString number;
        if (!x.start({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                      QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")},
                     &number, why))
            return false;
        // The bus starts the services it is asked for (the settings' store)
        // in the session's home and runtime folder.
        QProcessEnvironment busEnvironment = QProcessEnvironment::systemEnvironment();
        busEnvironment.insert(QStringLiteral("HOME"), session.path());
        busEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        bus.setProcessEnvironment(busEnvironment);
        QString address;
        if (!bus.start(sessionBusCommand(session.filePath(QStringLiteral("bus"))), &address, why))
            return false;
        desktop = QProcessEnvironment::systemEnvironment();
        desktop.remove(QStringLiteral("QT_QPA_PLATFORM"));
        desktop.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        desktop.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
        desktop.insert(QStringLiteral("HOME"), session.path());
        desktop.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // The settings' schemas the launcher reads are the system's.
        desktop.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));

        accessibility.setProcessEnvironment(desktop);
        accessibility.start(launcher(), {QStringLiteral("--launch-immediately")});
        const QStringList a11yBus{QStringLiteral("--bus=") + address, QStringLiteral("--print-reply"),
                                  QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus")};
        if (!QTest::qWaitFor(
                [&] {
                    return output(QStringLiteral("dbus-send"), a11yBus + QStringList{QStringLiteral("org.a11y.Bus.GetAddress")},
                                  desktop, asTheUser())
                        .contains("unix:");
                },
                30000)) {
            *why = QString::fromLocal8Bit(accessibility.readAllStandardError());
            return false;
        }
        if (output(QStringLiteral("dbus-send"),
                   a11yBus + QStringList{QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                         QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                                         QStringLiteral("variant:boolean:true")},
                   desktop, asTheUser())
                .isEmpty()) {
            *why = QStringLiteral("accessibility could not be turned on");
            return false;
        }

        QProcessEnvironment environment = test::programEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const char *variable : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QString::fromLatin1(variable), desktop.value(QString::fromLatin1(variable)));
        // Fresh data and state: nothing typed in an earlier case is offered
        // back at the start.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), session.filePath(QStringLiteral("state")));
        if (m_user)
            environment.insert(QStringLiteral("TMPDIR"), session.path());
        environment.insert(also);
        program.setProcessEnvironment(environment);
        program.start(test::realProgram(), QStringList());
        if (!program.waitForStarted(20000)) {
            *why = program.errorString();
            return false;
        }
        // Its window, once shown, given the keyboard (there is no window
        // manager to give it).
        QByteArray window;
        (void)QTest::qWaitFor(
            [&] {
                window = output(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral(" - Consoles$")},
                                desktop)
                             .split('\n')
                             .first()
                             .trimmed();
                return !window.isEmpty() || program.state() != QProcess::Running;
            },
            60000);
        if (window.isEmpty()
            || output(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)}, desktop)
                   .isEmpty()) {
            *why = QStringLiteral("no window: ") + programSaid();
            return false;
        }

        const QString script = session.filePath(QStringLiteral("client.py"));
        if (!test::writeBytes(script, QByteArray(kFindShowing) + kClient)) {
            *why = QStringLiteral("no client script");
            return false;
        }
        client.setProcessEnvironment(desktop);
        client.start(python(), QStringList{script, QStringLiteral("Dediredo Hoardlin")} + clientArguments);
        if (!client.waitForStarted(20000)) {
            *why = client.errorString();
            return false;
        }
        (void)QTest::qWaitFor([&] { return !heard("ready").isEmpty() || client.state() != QProcess::Running; }, 60000);
        if (heard("ready").isEmpty()) {
            *why = programSaid() + QString::fromLocal8Bit(client.readAllStandardError());
            return false;
        }
        return true;
    }

    // start() on the NES page's "Cart & Manual" box, the client keeping
    // nothing and answering `late` ms late.
    bool startOnTheBox(int late, QString *why)
    {
        if (!start({QStringLiteral("NES"), QStringLiteral("check"), QStringLiteral("Cart & Manual"), QString(),
                    QStringLiteral("0"), QString::number(late)},
                   why))
            return false;
        const QByteArray before = heard("ready").value(0);
        if (before != "0" && before != "1")
            *why = QStringLiteral("the box is neither checked nor unchecked: ") + QString::fromUtf8(before);
        return before == "0" || before == "1";
    }

    // What a second client says of the program's entries on the desktop
    // (see kEntries); empty where it did not end well in time.
    QList<QByteArray> entries()
    {
        const QString script = session.filePath(QStringLiteral("entries.py"));
        if (!test::writeBytes(script, QByteArray(kFindShowing) + kEntries))
            return {};
        return output(python(), {script, QString::number(program.processId())}, desktop, asTheUser())
            .trimmed()
            .split('\n');
    }

    // For a case root runs: the session start() makes (its bus, the
    // accessibility bus, the program and the clients) is the named user's,
    // in folders of theirs; the X server stays root's. Call before start();
    // false, with why, where there is no such user.
    bool runAs(const char *name, QString *why)
    {
        const struct passwd *entry = ::getpwnam(name);
        if (!entry) {
            *why = QStringLiteral("no user %1").arg(QString::fromLatin1(name));
            return false;
        }
        const uid_t uid = entry->pw_uid;
        const gid_t gid = entry->pw_gid;
        // In the child, between fork and exec: system calls alone.
        m_user = User{uid, gid, [uid, gid] {
                          if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                              ::_exit(127);
                      }};
        return true;
    }

    // What the client has said after `word`, line by line.
    QList<QByteArray> heard(const QByteArray &word)
    {
        while (client.canReadLine())
            m_said << client.readLine().trimmed();
        QList<QByteArray> lines;
        for (const QByteArray &line : std::as_const(m_said)) {
            if (line.startsWith(word + ' '))
                lines << line.mid(word.size() + 1);
        }
        return lines;
    }

    // xdotool's command on the program's window (the keyboard's focus).
    bool xdotool(const QStringList &arguments) { return !output(QStringLiteral("xdotool"), arguments, desktop).isEmpty(); }

    // What the program has printed so far.
    QString programSaid()
    {
        m_printed += QString::fromLocal8Bit(program.readAllStandardError());
        return m_printed;
    }

    test::SystemTempDir session;
    Server x;
    Server bus;
    QProcessEnvironment desktop;
    QProcess accessibility;
    QProcess program;
    QProcess client;

private:
    static QString launcher() { return QStringLiteral("/usr/libexec/at-spi-bus-launcher"); }
    // Debian's pyatspi is for Debian's own Python.
    static QString python()
    {
        return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    }

    std::function<void()> asTheUser() const { return m_user ? m_user->become : std::function<void()>(); }

    struct User {
        uid_t uid;
        gid_t gid;
        std::function<void()> become;
    };
    std::optional<User> m_user;
    QList<QByteArray> m_said;
    QString m_printed;
};

// The program's log holds no line per key: none of the bridge's, at most
// the one line that says the reader answered too late, a few lines in all
// (the sound library's among them).
void checkTheLog(ReaderDesktop &desktop)
{
    const QString log = desktop.programSaid();
    QVERIFY2(!log.contains(QLatin1String("keyEventError")), qPrintable(log));
    QVERIFY2(log.count(QLatin1String("did not answer about a key")) <= 1, qPrintable(log));
    QVERIFY2(log.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() < 6, qPrintable(log));
}

} // namespace

class TestScreenReaderKeys : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (const QString why = ReaderDesktop::missing(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void spaceActsOncePerPress_data();
    void spaceActsOncePerPress();
    void keysTheReaderKeepsNeverAct_data();
    void keysTheReaderKeepsNeverAct();
    void oneEntryHoldsEveryWindow();
};

void TestScreenReaderKeys::spaceActsOncePerPress_data()
{
    QTest::addColumn<bool>("held");  // held four times, or pressed twice quickly
    QTest::addColumn<int>("late");   // ms the client takes to answer
    for (const int late : {0, 300}) {
        QTest::addRow("held, a client %d ms late", late) << true << late;
        QTest::addRow("pressed twice quickly, a client %d ms late", late) << false << late;
    }
}

// Space on the "Cart & Manual" box: held for longer than the X server waits
// before it repeats a key, the box toggles once per hold, when the key comes
// up, however many repeats come; pressed twice quickly, it toggles twice.
// However late the client answers about the keys.
void TestScreenReaderKeys::spaceActsOncePerPress()
{
    QFETCH(bool, held);
    QFETCH(int, late);
    ReaderDesktop desktop;
    QString why;
    QVERIFY2(desktop.startOnTheBox(late, &why), qPrintable(why));
    const QByteArray before = desktop.heard("ready").value(0);
    const QByteArray after = before == "0" ? "1" : "0";
    QList<QByteArray> expected;
    if (held) {
        // Held four times, each for a second: the X server repeats it from
        // 660 ms on. Whether the toolkit marks X's repeats as such depends
        // on where in its millisecond the server's repeat timer falls, which
        // each hold sets anew.
        for (int hold = 0; hold < 4; ++hold) {
            QVERIFY(desktop.xdotool({QStringLiteral("keydown"), QStringLiteral("space")}));
            auto letGo = qScopeGuard([&] { desktop.xdotool({QStringLiteral("keyup"), QStringLiteral("space")}); });
            QTest::qWait(1000);
            letGo.dismiss();
            QVERIFY(desktop.xdotool({QStringLiteral("keyup"), QStringLiteral("space")}));
            expected << (hold % 2 == 0 ? after : before);
            QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("toggled").size() > hold; }, 30000),
                     qPrintable(desktop.programSaid()));
        }
    } else {
        QVERIFY(desktop.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"),
                                 QStringLiteral("space"), QStringLiteral("space")}));
        expected << after << before;
    }
    QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("toggled").size() >= expected.size(); }, 30000),
             qPrintable(desktop.programSaid()));
    // Anything left has come once it has been quiet a while (a late
    // client's answers trail the keys).
    QTest::qWait(late > 0 ? 4000 : 1000);
    if (held) {
        // The holds came to the client as the X server repeated them.
        QVERIFY(desktop.heard("key").count("pressed") > 4);
    }
    QCOMPARE(desktop.heard("toggled"), expected);
    checkTheLog(desktop);
}

void TestScreenReaderKeys::keysTheReaderKeepsNeverAct_data()
{
    QTest::addColumn<int>("keptLate"); // ms the client takes to answer about a key it keeps
    QTest::addColumn<QStringList>("typed"); // what is typed, a pause of 2 s at each blank
    QTest::addColumn<QString>("shown");     // what the list then gains
    QTest::newRow("kept keys answered after 300 ms") << 300 << QStringList{QStringLiteral("atbtc")}
                                                     << QStringLiteral("abc");
    QTest::newRow("a kept key typed quickly between others")
        << 300 << QStringList{QStringLiteral("tatbc")} << QStringLiteral("abc");
    // Answered after the program has stopped waiting: the key acts, and
    // the answer that comes later counts for nothing, for no key.
    QTest::newRow("a kept key answered too late")
        << 2500 << QStringList{QStringLiteral("atb"), QStringLiteral("c")} << QStringLiteral("atbc");
}

// In the list "Your NES games", the client keeps "t" (as a screen reader
// keeps its commands) and answers late: a kept key never reaches the list;
// every other key reaches it once, in the order typed.
void TestScreenReaderKeys::keysTheReaderKeepsNeverAct()
{
    QFETCH(int, keptLate);
    QFETCH(QStringList, typed);
    QFETCH(QString, shown);
    ReaderDesktop desktop;
    QString why;
    QVERIFY2(desktop.start({QStringLiteral("NES"), QStringLiteral("text"), QStringLiteral("Your NES games"),
                            QStringLiteral("t"), QString::number(keptLate), QStringLiteral("0")},
                           &why),
             qPrintable(why));
    const QByteArray before = desktop.heard("ready").value(0);
    QVERIFY(before.size() >= 2);
    // The view's text as the client says it: Python's quoted form.
    const QByteArray expected = before.chopped(1) + shown.toUtf8() + before.right(1);
    for (const QString &part : std::as_const(typed)) {
        if (part != typed.constFirst())
            QTest::qWait(2000);
        QVERIFY(desktop.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), part}));
    }
    QVERIFY2(QTest::qWaitFor([&] { return desktop.heard("text").value(desktop.heard("text").size() - 1) == expected; },
                             30000),
             qPrintable(QString::fromUtf8(desktop.heard("text").join('\n')) + desktop.programSaid()
                        + QString::fromLocal8Bit(desktop.client.readAllStandardError())));
    QTest::qWait(keptLate + 1500);
    QCOMPARE(desktop.heard("text").constLast(), expected);
    checkTheLog(desktop);
}

// Under Qt's GTK platform theme, which brings GTK 3 into the program, the
// program stands on the accessibility bus once, as one application that
// holds its window; and the save dialog it shows there can be read, its
// field for the file's name among it.
void TestScreenReaderKeys::oneEntryHoldsEveryWindow()
{
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                           + QStringLiteral("/platformthemes/libqgtk3.so")))
        QSKIP("no GTK platform theme: Qt's is not installed (qt6-gtk-platformtheme)");
    ReaderDesktop desktop;
    QString why;
    // Root's start takes no platform theme: root runs the program as
    // another user, in a session of theirs.
    if (::geteuid() == 0) {
        for (QString above = QFileInfo(test::realProgram()).path(); above != QStringLiteral("/");
             above = QFileInfo(above).path()) {
            if ((test::statOf(above).st_mode & 0001) == 0)
                QSKIP(qPrintable(above + QStringLiteral(" is out of other users' reach")));
        }
        if (!desktop.runAs("nobody", &why))
            QSKIP(qPrintable(QStringLiteral("the GTK theme needs a user other than root: ") + why));
    }
    QProcessEnvironment theme;
    theme.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("gtk3"));
    QVERIFY2(desktop.start({QStringLiteral("NES"), QStringLiteral("check"), QStringLiteral("Cart & Manual"), QString(),
                            QStringLiteral("0"), QStringLiteral("0")},
                           &why, theme),
             qPrintable(why));
    QCOMPARE(desktop.entries().join('\n'), QByteArray("entry Dediredo Hoardlin v2.3 - Consoles\n"
                                                      "entry Dediredo Hoardlin v2.3 - Consoles | Save - Browse To Phone Dir.\n"
                                                      "field Dediredo Hoardlin"));
}

QTEST_MAIN(TestScreenReaderKeys)
#include "tst_screenreaderkeys.moc"
