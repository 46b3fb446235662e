// A key held down while a screen reader listens to the keyboard, for real:
// the real program on an X server of its own, with a session bus, the
// accessibility bus and its registry, and an accessibility client that
// registers for key events as a screen reader does. Qt's accessibility
// bridge then takes each key event, asks the client, and posts a copy
// later, with no time stamp; the X server sends the held key's repeats.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

#include "FrameTestSupport.h"
#include "RunningServer.h"
#include "TestSupport.h"

using namespace hoardlin;

namespace {

using test::Server;
using test::sessionBusCommand;

// What a command prints, where it ends well within the time; empty where
// it does not.
QByteArray output(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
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

// The accessibility client: registers for key events (answering each that
// it keeps nothing, and saying "key" with whether it was pressed), finds
// the program's window, opens the named tab, gives the named check box the
// focus and says "ready" with whether it is checked; then says "toggled"
// each time the box's checked state changes, with whether it is checked
// then.
const char kClient[] = R"(import sys
import pyatspi
from gi.repository import GLib

app_name, tab_name, box_name = sys.argv[1:4]
found = {}

def say(*words):
    print(*words, flush=True)

def find(node, role, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRole() != pyatspi.ROLE_APPLICATION and not node.getState().contains(pyatspi.STATE_SHOWING):
            return None
        if node.getRole() == role and node.name == name:
            return node
        for child in node:
            hit = find(child, role, name, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        pass
    return None

def checked(box):
    return int(box.getState().contains(pyatspi.STATE_CHECKED))

def on_key(event):
    say("key", "pressed" if event.type == pyatspi.KEY_PRESSED_EVENT else "released")
    return False

def on_checked(event):
    if found.get("box") is not None and event.source == found["box"]:
        say("toggled", int(event.detail1 != 0))

def step():
    app = next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == app_name), None)
    if app is None:
        return True
    if "tab" not in found:
        tab = find(app, pyatspi.ROLE_PAGE_TAB, tab_name)
        if tab is not None:
            found["tab"] = tab
            tab.queryAction().doAction(0)
        return True
    box = found.get("box") or find(app, pyatspi.ROLE_CHECK_BOX, box_name)
    if box is None:
        return True
    found["box"] = box
    if not box.getState().contains(pyatspi.STATE_FOCUSED):
        box.queryComponent().grabFocus()
        return True
    say("ready", checked(box))
    return False

pyatspi.Registry.registerKeystrokeListener(on_key, kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                           mask=pyatspi.allModifiers())
pyatspi.Registry.registerEventListener(on_checked, "object:state-changed:checked")
GLib.timeout_add(200, step)
pyatspi.Registry.start()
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

} // namespace

class TestScreenReaderKeys : public QObject {
    Q_OBJECT
private slots:
    void aHeldSpaceTogglesACheckBoxOncePerHold();
};

// Space held on the "Cart & Manual" box for longer than the X server waits
// before it repeats a key: the box toggles once per hold, when the key comes
// up, however many repeats the bridge passes on.
void TestScreenReaderKeys::aHeldSpaceTogglesACheckBoxOncePerHold()
{
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    // Debian's pyatspi is for Debian's own Python.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("no X server to start: Xvfb is not installed (xvfb)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("no way to hold a key on the X server: xdotool is not installed (xdotool)");
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        QSKIP("no session bus: dbus-daemon or dbus-send is not installed (dbus-daemon, dbus-bin)");
    if (!QFileInfo(launcher).isExecutable())
        QSKIP("no accessibility bus: its launcher is not installed (at-spi2-core)");
    if (python.isEmpty() || output(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}).isEmpty())
        QSKIP("no accessibility client: Python's pyatspi is not installed (python3-pyatspi)");

    test::SystemTempDir session;
    QVERIFY(session.isValid());
    const QString runtime = session.filePath(QStringLiteral("runtime"));
    const QString data = session.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(data));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);

    QString why;
    Server x;
    QString number;
    QVERIFY2(x.start({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                      QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")},
                     &number, &why),
             qPrintable(why));
    const QString display = QLatin1Char(':') + number;
    Server bus;
    QString address;
    QVERIFY2(bus.start(sessionBusCommand(session.filePath(QStringLiteral("bus"))), &address, &why),
             qPrintable(why));

    QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    desktop.remove(QStringLiteral("QT_QPA_PLATFORM"));
    desktop.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    desktop.insert(QStringLiteral("DISPLAY"), display);
    desktop.insert(QStringLiteral("HOME"), session.path());
    desktop.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The settings' schemas the launcher reads are the system's.
    desktop.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));

    // The accessibility bus, turned on as a desktop does for a screen reader.
    QProcess accessibility;
    accessibility.setProcessEnvironment(desktop);
    accessibility.start(launcher, {QStringLiteral("--launch-immediately")});
    const auto endAccessibility = qScopeGuard([&accessibility] { end(accessibility); });
    const QStringList a11yBus{QStringLiteral("--bus=") + address, QStringLiteral("--print-reply"),
                              QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus")};
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return output(QStringLiteral("dbus-send"),
                                   a11yBus + QStringList{QStringLiteral("org.a11y.Bus.GetAddress")})
                         .contains("unix:");
                 },
                 30000),
             accessibility.readAllStandardError().constData());
    QVERIFY(!output(QStringLiteral("dbus-send"),
                    a11yBus + QStringList{QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                          QStringLiteral("string:org.a11y.Status"),
                                          QStringLiteral("string:IsEnabled"), QStringLiteral("variant:boolean:true")})
                 .isEmpty());

    // The program, on fresh data.
    QProcessEnvironment environment = test::programEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const char *variable : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QString::fromLatin1(variable), desktop.value(QString::fromLatin1(variable)));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(test::realProgram(), QStringList());
    const auto endProgram = qScopeGuard([&program] { end(program); });
    QVERIFY2(program.waitForStarted(20000), qPrintable(program.errorString()));

    // Its window, once shown, given the keyboard (there is no window
    // manager to give it).
    QByteArray window;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     window = output(QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--name"),
                                      QStringLiteral(" - Consoles$")},
                                     desktop)
                                  .split('\n')
                                  .first()
                                  .trimmed();
                     return !window.isEmpty() || program.state() != QProcess::Running;
                 },
                 60000),
             program.readAllStandardError().constData());
    QVERIFY2(!window.isEmpty(), program.readAllStandardError().constData());
    QVERIFY(!output(QStringLiteral("xdotool"),
                    {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)}, desktop)
                 .isEmpty());

    // The client, listening to the keyboard, with the box focused.
    const QString script = session.filePath(QStringLiteral("client.py"));
    QVERIFY(test::writeBytes(script, QByteArray(kClient)));
    QProcess client;
    client.setProcessEnvironment(desktop);
    client.start(python, {script, QStringLiteral("Dediredo Hoardlin"), QStringLiteral("NES"),
                          QStringLiteral("Cart & Manual")});
    const auto endClient = qScopeGuard([&client] { end(client); });
    QVERIFY2(client.waitForStarted(20000), qPrintable(client.errorString()));
    // What it has said, line by line.
    QList<QByteArray> said;
    const auto heard = [&](const QByteArray &word) {
        while (client.canReadLine())
            said << client.readLine().trimmed();
        QList<QByteArray> lines;
        for (const QByteArray &line : std::as_const(said)) {
            if (line.startsWith(word + ' '))
                lines << line.mid(word.size() + 1);
        }
        return lines;
    };
    (void)QTest::qWaitFor([&] { return !heard("ready").isEmpty() || client.state() != QProcess::Running; }, 60000);
    const QByteArray before = heard("ready").value(0);
    QVERIFY2(before == "0" || before == "1",
             qPrintable(QString::fromLocal8Bit(program.readAllStandardError() + client.readAllStandardError())));

    // Held four times, each for a second: the X server repeats it from
    // 660 ms on. Whether the toolkit marks X's repeats as such depends on
    // where in its millisecond the server's repeat timer falls, which each
    // hold sets anew.
    const auto key = [&](const char *how) {
        return !output(QStringLiteral("xdotool"), {QString::fromLatin1(how), QStringLiteral("space")}, desktop)
                    .isEmpty();
    };
    const QByteArray after = before == "0" ? "1" : "0";
    QList<QByteArray> expected;
    for (int hold = 0; hold < 4; ++hold) {
        QVERIFY(key("keydown"));
        auto letGo = qScopeGuard([&] { key("keyup"); });
        QTest::qWait(1000);
        letGo.dismiss();
        QVERIFY(key("keyup"));
        // The bridge's copies come after the client's answers: the box's
        // change, then whatever is left of the hold.
        expected << (hold % 2 == 0 ? after : before);
        QVERIFY2(QTest::qWaitFor([&] { return heard("toggled").size() > hold; }, 20000),
                 client.readAllStandardError().constData());
    }
    // Anything left of the last hold has come once it has been quiet a
    // second.
    QTest::qWait(1000);
    // The holds came to the client as the X server repeated them.
    QVERIFY(heard("key").count("pressed") > 4);
    QCOMPARE(heard("toggled"), expected);
}

QTEST_MAIN(TestScreenReaderKeys)
#include "tst_screenreaderkeys.moc"
