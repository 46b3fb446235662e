#pragma once

// A desktop where a screen reader listens, for real: an X server of its
// own, a session bus, the accessibility bus and its registry turned on as a
// desktop turns them on for a screen reader, the real program on fresh data
// with its window given the keyboard, and an accessibility client (a Python
// script of the test's, with Debian's pyatspi) that says what it finds, a
// line at a time.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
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

namespace hoardlin::test {

// What a command prints, where it ends well within the time; empty where
// it does not. `inTheChild` (where given) runs in its process before the
// command.
inline QByteArray output(const QString &program, const QStringList &arguments,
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

// Ends a process the case started: asked first (the bus launcher ends the
// accessibility bus it started), killed where it does not end.
inline void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// What every client script starts with: Python's modules for the bus, and
// say(), which prints a line at once, and find(), which finds the first
// control of one of `roles` named `name` (any name where it is empty) that
// shows, at or below `node`.
inline const char kClientStart[] = R"(import sys
import pyatspi
from gi.repository import GLib

def say(*words):
    print(*words, flush=True)

def find(node, roles, name, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRole() != pyatspi.ROLE_APPLICATION and not node.getState().contains(pyatspi.STATE_SHOWING):
            return None
        if node.getRole() in roles and (not name or node.name == name):
            return node
        for child in node:
            hit = find(child, roles, name, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        pass
    return None

)";

class ReaderDesktop {
public:
    ~ReaderDesktop()
    {
        end(client);
        end(program);
        end(accessibility);
    }

    // Why a case cannot run here, or empty.
    static QString missing()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return QStringLiteral("no X server to start: Xvfb is not installed (xvfb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return QStringLiteral("no way to press keys on the X server: xdotool is not installed (xdotool)");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            return QStringLiteral("no way to set the X server's resources: xprop is not installed (x11-utils)");
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
            return QStringLiteral("no session bus: dbus-daemon or dbus-send is not installed (dbus-daemon, dbus-bin)");
        if (!QFileInfo(launcher()).isExecutable())
            return QStringLiteral("no accessibility bus: its launcher is not installed (at-spi2-core)");
        if (python().isEmpty() || output(python(), {QStringLiteral("-c"), QStringLiteral("import pyatspi")}).isEmpty())
            return QStringLiteral("no accessibility client: Python's pyatspi is not installed (python3-pyatspi)");
        return QString();
    }

    // What the desktop is made with beyond the usual: the X server's
    // screen, its resources (as a desktop's settings set them: "Xft.dpi:
    // 144"), and what the program's environment adds.
    // A window the client opens (xdotool's pattern of its name) is given
    // the keyboard once shown.
    struct Setting {
        QString screen = QStringLiteral("1280x1024x24");
        QString resources;
        QProcessEnvironment program;
        QString opened;
    };

    // Everything up to the client's "ready": the client is kClientStart and
    // `script`, given the program's name and `arguments`. False, with why, where something
    // did not come.
    bool start(const QByteArray &script, const QStringList &arguments, QString *why)
    {
        return start(Setting(), script, arguments, why);
    }

    bool start(const Setting &setting, const QByteArray &script, const QStringList &arguments, QString *why)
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
                      QStringLiteral("-screen"), QStringLiteral("0"), setting.screen},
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
        if (!setting.resources.isEmpty()
            && output(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("-format"), QStringLiteral("RESOURCE_MANAGER"),
                       QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                       setting.resources + QLatin1Char('\n')},
                      desktop)
                   .isEmpty()) {
            *why = QStringLiteral("the X server's resources could not be set");
            return false;
        }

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

        QProcessEnvironment environment = programEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const char *variable : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QString::fromLatin1(variable), desktop.value(QString::fromLatin1(variable)));
        // Fresh data and state: nothing typed in an earlier case is offered
        // back at the start.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), session.filePath(QStringLiteral("state")));
        if (m_user)
            environment.insert(QStringLiteral("TMPDIR"), session.path());
        for (const QString &name : setting.program.keys())
            environment.insert(name, setting.program.value(name));
        program.setProcessEnvironment(environment);
        program.start(realProgram(), QStringList());
        if (!program.waitForStarted(20000)) {
            *why = program.errorString();
            return false;
        }
        // Its window, once shown, given the keyboard (there is no window
        // manager to give it).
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
        if (window.isEmpty() || !xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)})) {
            *why = QStringLiteral("no window: ") + programSaid();
            return false;
        }

        const QString file = session.filePath(QStringLiteral("client.py"));
        if (!writeBytes(file, QByteArray(kClientStart) + script)) {
            *why = QStringLiteral("no client script");
            return false;
        }
        client.setProcessEnvironment(desktop);
        client.start(python(), QStringList{file, QStringLiteral("Dediredo Hoardlin")} + arguments);
        if (!client.waitForStarted(20000)) {
            *why = client.errorString();
            return false;
        }
        bool focused = setting.opened.isEmpty();
        (void)QTest::qWaitFor(
            [&] {
                if (!focused) {
                    const QByteArray shown = shownWindow(setting.opened);
                    focused = !shown.isEmpty()
                              && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                          QString::fromLatin1(shown)});
                }
                return !heard("ready").isEmpty() || client.state() != QProcess::Running;
            },
            60000);
        if (heard("ready").isEmpty()) {
            *why = programSaid() + QString::fromLocal8Bit(client.readAllStandardError() + m_said.join('\n'));
            return false;
        }
        return true;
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

    // What runs in a process of the session before its command: it becomes
    // the session's user, where runAs() named one.
    std::function<void()> asTheUser() const { return m_user ? m_user->become : std::function<void()>(); }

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

    // An xdotool command on the X server (the keyboard's focus is the
    // program's window); whether it did what it was told.
    bool xdotool(const QStringList &arguments) { return !output(QStringLiteral("xdotool"), arguments, desktop).isEmpty(); }

    // The first shown window whose name matches `pattern`; empty where none.
    QByteArray shownWindow(const QString &pattern)
    {
        return output(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern},
                      desktop)
            .split('\n')
            .first()
            .trimmed();
    }

    // What the program has printed so far.
    QString programSaid()
    {
        m_printed += QString::fromLocal8Bit(program.readAllStandardError());
        return m_printed;
    }

    SystemTempDir session;
    Server x;
    Server bus;
    QProcessEnvironment desktop;
    QByteArray window; // the program's window, as xdotool names it
    QProcess accessibility;
    QProcess program;
    QProcess client;

    // Debian's pyatspi is for Debian's own Python.
    static QString python() { return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")}); }

private:
    static QString launcher() { return QStringLiteral("/usr/libexec/at-spi-bus-launcher"); }

    struct User {
        uid_t uid;
        gid_t gid;
        std::function<void()> become;
    };
    std::optional<User> m_user;
    QList<QByteArray> m_said;
    QString m_printed;
};

} // namespace hoardlin::test
