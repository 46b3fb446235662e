#pragma once

// A program kept running while a test needs it (a display server, a bus),
// ended with it.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace hoardlin::test {

class Server {
public:
    ~Server() { stop(); }
    // Before start(): the server's environment (else this process's), and
    // what runs in its process before its command.
    void setProcessEnvironment(const QProcessEnvironment &environment) { m_process.setProcessEnvironment(environment); }
    void setChildProcessModifier(const std::function<void()> &modifier) { m_process.setChildProcessModifier(modifier); }
    // Starts the command and reads the first line it prints (a display's
    // number, a bus's address); false, with why, where it gives none
    // within 20 seconds.
    bool start(const QStringList &command, QString *line, QString *why)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(command.first(), command.mid(1));
        if (!m_process.waitForStarted(20000)) {
            *why = command.first() + QStringLiteral(" did not start: ") + m_process.errorString();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && waited.elapsed() < 20000)
            m_process.waitForReadyRead(1000);
        if (!m_process.canReadLine()) {
            *why = command.first() + QStringLiteral(" gave no address: ") +
                QString::fromLocal8Bit(m_process.readAllStandardError());
            stop();
            return false;
        }
        *line = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return true;
    }
    // Asks the server to end (SIGTERM), as a server then removes its
    // socket and its lock (an X server's in /tmp/.X11-unix and /tmp); killed
    // only where it has not ended within 10 seconds.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

// A session bus of its own, listening at `socket`, that prints its address.
inline QStringList sessionBusCommand(const QString &socket)
{
    return {QStringLiteral("dbus-daemon"), QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
            QStringLiteral("--address=unix:path=") + socket};
}

} // namespace hoardlin::test
