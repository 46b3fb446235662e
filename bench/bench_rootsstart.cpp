// Root's start with a very large environment: what it takes to take the
// environment back and keep root's part of it grows with its size, not with
// its square. The real program answers --version (which goes through every
// step of the start but the windows) with 100,000 variables, started by root
// and by an ordinary user; where the benchmark does not run as root, only
// the ordinary user's start is timed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Bench.h"

namespace {

constexpr int kVariables = 100000;
constexpr int kRepeat = 3;

// Milliseconds of one start, or a negative number where it did not end as
// --version does.
double timedStart(const QStringList &command, const QProcessEnvironment &environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    program.start(command.first(), command.mid(1));
    if (!program.waitForFinished(600000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", program.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double meanStart(const QStringList &command, const QProcessEnvironment &environment)
{
    double total = 0;
    for (int i = 0; i < kRepeat; ++i) {
        const double one = timedStart(command, environment);
        if (one < 0)
            return one;
        total += one;
    }
    return total / kRepeat;
}

} // namespace

void benchRootsStart()
{
    // Room for so long an environment on the way to the program: the
    // system allows a quarter of the stack's limit.
    struct rlimit stack {};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY &&
        stack.rlim_cur < rlim_t(64) << 20) {
        stack.rlim_cur = stack.rlim_max == RLIM_INFINITY ? rlim_t(64) << 20 : std::min(stack.rlim_max, rlim_t(64) << 20);
        (void)::setrlimit(RLIMIT_STACK, &stack);
    }
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/hoardlin");
    const bool root = ::geteuid() == 0;
    const struct passwd *user = root ? ::getpwnam("daemon") : nullptr;
    QTemporaryDir rootsHome;
    QTemporaryDir usersHome;
    if (!rootsHome.isValid() || !usersHome.isValid())
        return;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int i = 0; i < kVariables; ++i)
        environment.insert(QStringLiteral("V%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("1"));
    QProcessEnvironment asUser = environment;
    asUser.insert(QStringLiteral("HOME"), usersHome.path());
    QStringList userCommand{program, QStringLiteral("--version")};
    if (user) {
        (void)::chown(QFile::encodeName(usersHome.path()).constData(), user->pw_uid, user->pw_gid);
        userCommand = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(user->pw_uid),
                                  QStringLiteral("--regid=%1").arg(user->pw_gid), QStringLiteral("--clear-groups")} +
            userCommand;
    }
    const double users = meanStart(userCommand, asUser);
    std::printf("%-58s %10.2f ms/op\n", "start with 100,000 variables, an ordinary user", users);
    if (!root) {
        std::printf("  (root's start is timed only where the benchmark runs as root)\n");
        std::fflush(stdout);
        return;
    }
    QProcessEnvironment asRoot = environment;
    (void)::chmod(QFile::encodeName(rootsHome.path()).constData(), 0755);
    asRoot.insert(QStringLiteral("HOME"), rootsHome.path());
    const double roots = meanStart({program, QStringLiteral("--version")}, asRoot);
    std::printf("%-58s %10.2f ms/op\n", "start with 100,000 variables, root", roots);
    if (users > 0 && roots > 0)
        std::printf("  %-56s %10.2f\n", "root's start against the ordinary user's", roots / users);
    std::fflush(stdout);
}
