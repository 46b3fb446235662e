#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Two users the user database puts in one group as their own, neither of
// them root (on Debian, sync and _apt, both of nogroup): say the owner and a
// member of a folder that group shares. False where there are none.
inline bool twoUsersOfOneGroup(uid_t *owner, uid_t *member, gid_t *group, QString *memberName = nullptr)
{
    QMap<gid_t, QList<std::pair<uid_t, QString>>> byGroup;
    ::setpwent();
    while (const struct passwd *user = ::getpwent()) {
        if (user->pw_uid != 0)
            byGroup[user->pw_gid].append({user->pw_uid, QString::fromLocal8Bit(user->pw_name)});
    }
    ::endpwent();
    for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it) {
        if (it.value().size() >= 2) {
            *owner = it.value()[0].first;
            *member = it.value()[1].first;
            if (memberName)
                *memberName = it.value()[1].second;
            *group = it.key();
            return true;
        }
    }
    return false;
}

// A user of a group (their own) and another user whom the user database
// puts outside that group, neither of them root (on Debian, daemon, of the
// group daemon, and bin): say a member of a folder that group shares and
// the owner of a list in it. False where there are none.
inline bool ownerOutsideAMembersGroup(uid_t *owner, uid_t *member, gid_t *group, QString *memberName = nullptr)
{
    struct User {
        uid_t uid;
        gid_t gid;
        QByteArray name;
    };
    QList<User> users;
    ::setpwent();
    while (const struct passwd *user = ::getpwent()) {
        if (user->pw_uid != 0 && user->pw_gid != 0)
            users.append({user->pw_uid, user->pw_gid, user->pw_name});
    }
    ::endpwent();
    const auto inGroup = [](const User &user, gid_t wanted) {
        std::vector<gid_t> groups(256);
        int count = int(groups.size());
        if (::getgrouplist(user.name.constData(), user.gid, groups.data(), &count) < 0)
            return true; // unknown: never taken for one outside
        return std::find(groups.cbegin(), groups.cbegin() + count, wanted) != groups.cbegin() + count;
    };
    for (const User &inside : std::as_const(users)) {
        for (const User &outside : std::as_const(users)) {
            if (outside.uid != inside.uid && !inGroup(outside, inside.gid)) {
                *owner = outside.uid;
                *member = inside.uid;
                *group = inside.gid;
                if (memberName)
                    *memberName = QString::fromLocal8Bit(inside.name);
                return true;
            }
        }
    }
    return false;
}

// In a child process: becomes the user, with the groups the user database
// gives them; false where that fails.
inline bool becomeUser(uid_t user)
{
    const struct passwd *entry = ::getpwuid(user);
    return entry && ::initgroups(entry->pw_name, entry->pw_gid) == 0 && ::setgid(entry->pw_gid) == 0 &&
        ::setuid(user) == 0;
}

// While it lives, the process (every thread of it) acts as the user, with
// the groups the user database gives them; it then is root again. Only for a
// process of root: for what must run in the test's own process (a child of
// a process with threads cannot paint).
class ActingAsUser {
public:
    explicit ActingAsUser(uid_t user)
    {
        const int count = ::getgroups(0, nullptr);
        m_groups.resize(count > 0 ? count : 0);
        if (count < 0 || ::getgroups(count, m_groups.data()) != count)
            return;
        const struct passwd *entry = ::getpwuid(user);
        m_ok = entry && ::initgroups(entry->pw_name, entry->pw_gid) == 0 &&
            ::setresgid(entry->pw_gid, entry->pw_gid, 0) == 0 && ::setresuid(user, user, 0) == 0;
    }
    ~ActingAsUser()
    {
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
            ::setgroups(m_groups.size(), m_groups.data()) != 0)
            std::terminate(); // nothing after it could be trusted
    }
    ActingAsUser(const ActingAsUser &) = delete;
    ActingAsUser &operator=(const ActingAsUser &) = delete;

    bool ok() const { return m_ok; }

private:
    std::vector<gid_t> m_groups;
    bool m_ok = false;
};

// Another program's open of a file that waits (on the write lease of a
// write in place, say), then what it does once open: `opened` runs in a
// child process, which opens `path` with `flags` and is ended after it (0
// where `opened` returns true). Returns once the child is asleep in its
// open, with its id for endedWell(); -1 where it never came to wait (in
// ten seconds).
inline pid_t childWaitingInOpen(const QString &path, int flags, const std::function<bool(int handle)> &opened)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(60);
        const int handle = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        ::_exit(handle >= 0 && opened(handle) ? 0 : 1);
    }
    if (child < 0)
        return -1;
    const QString proc = QStringLiteral("/proc/%1/").arg(child);
    const QByteArray call = QByteArray::number(SYS_openat) + ' ';
    for (int tried = 0; tried < 10000; ++tried) {
        QFile stat(proc + QStringLiteral("stat"));
        QFile syscall(proc + QStringLiteral("syscall"));
        const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        const QByteArray in = syscall.open(QIODevice::ReadOnly) ? syscall.readAll() : QByteArray();
        const qsizetype end = state.lastIndexOf(')');
        if (in.startsWith(call) && end > 0 && state.mid(end + 2, 1) == "S")
            return child;
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// Whether a child process ended with status 0 (waited for).
inline bool endedWell(pid_t child)
{
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace hoardlin::test
