#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace hoardlin::test {

// A child process, for what QtTest cannot check in the test's own process
// (another mount namespace, another user): it is ended should it take more
// than a minute, and reports back only through what it returns.
inline QByteArray returnedByAChild(const std::function<QByteArray()> &child, QString *failure)
{
    int report[2];
    if (::pipe(report) != 0) {
        *failure = QStringLiteral("pipe: ") + qt_error_string(errno);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        std::set_terminate([] { ::_exit(3); });
        ::alarm(60);
        const QByteArray told = child();
        for (qsizetype done = 0; done < told.size();) {
            const ssize_t written = ::write(report[1], told.constData() + done, size_t(told.size() - done));
            if (written <= 0)
                ::_exit(1);
            done += written;
        }
        ::_exit(0);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        *failure = QStringLiteral("fork: ") + qt_error_string(errno);
        return {};
    }
    QFile reader;
    reader.open(report[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray told = reader.readAll();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        *failure = QStringLiteral("the child was ended by signal %1 (%2)")
                       .arg(WTERMSIG(status))
                       .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    else if (WEXITSTATUS(status) != 0)
        *failure = QStringLiteral("the child ended with status %1").arg(WEXITSTATUS(status));
    return told;
}

} // namespace hoardlin::test
