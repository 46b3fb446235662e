#pragma once

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

#include "disk/Sync.h"
#include "disk/TestSeams.h"

namespace hoardlin::test {

// A disk that refuses a write only when its data is synced: while the object
// lives, the chosen sync call of the file writes (1 = the first), and the
// `count` - 1 after it, fail with EIO; the others sync as usual. 0 fails none.
class FailingSync {
public:
    explicit FailingSync(int failingCall, int count = 1)
    {
        callsLeft() = failingCall;
        failing() = count;
        if (failingCall > 0)
            SetSyncCallForTesting(&sync);
    }
    ~FailingSync() { SetSyncCallForTesting(nullptr); }

    FailingSync(const FailingSync &) = delete;
    FailingSync &operator=(const FailingSync &) = delete;

private:
    static int &callsLeft()
    {
        static int left = 0;
        return left;
    }
    static int &failing()
    {
        static int count = 1;
        return count;
    }
    static int sync(int handle)
    {
        if (--callsLeft() <= 0 && callsLeft() > -failing()) {
            errno = EIO;
            return -1;
        }
        return ::fdatasync(handle);
    }
};

// Runs `work` in a child process that is killed at its first sync, once the
// data it syncs is on the disk: a save through a new file cut off just
// before its rename. True where the child was killed.
template <typename Work>
bool killedAfterTheFirstSync(Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        SetSyncCallForTesting([](int handle) {
            ::fdatasync(handle);
            ::kill(::getpid(), SIGKILL);
            return 0;
        });
        work();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs `work` (true where it did all it was to) in a child process that
// stops at its first sync, once the data it syncs is on the disk, until it
// is let go: a save through a new file under way, just before its rename,
// as another copy of the program makes it.
class StoppedAtTheFirstSync {
public:
    template <typename Work>
    explicit StoppedAtTheFirstSync(Work work)
    {
        int stopped[2];
        int letGo[2];
        if (::pipe(stopped) != 0)
            return;
        if (::pipe(letGo) != 0) {
            ::close(stopped[0]);
            ::close(stopped[1]);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(stopped[0]);
            ::close(letGo[1]);
            pipes() = {stopped[1], letGo[0]};
            SetSyncCallForTesting([](int handle) {
                const int synced = ::fdatasync(handle);
                static bool first = true;
                if (std::exchange(first, false)) {
                    char byte = 0;
                    if (::write(pipes().first, &byte, 1) != 1 || ::read(pipes().second, &byte, 1) != 1)
                        ::_exit(2);
                }
                return synced;
            });
            ::_exit(work() ? 0 : 1);
        }
        ::close(stopped[1]);
        ::close(letGo[0]);
        m_letGo = letGo[1];
        char byte = 0;
        m_stopped = m_child > 0 && ::read(stopped[0], &byte, 1) == 1;
        ::close(stopped[0]);
    }
    ~StoppedAtTheFirstSync() { finished(); }

    StoppedAtTheFirstSync(const StoppedAtTheFirstSync &) = delete;
    StoppedAtTheFirstSync &operator=(const StoppedAtTheFirstSync &) = delete;

    // Whether it stopped there.
    bool stopped() const { return m_stopped; }

    // Lets it go on: true where it then ended, having done all it was to.
    bool finished()
    {
        const char byte = 0;
        const bool letGo = m_letGo >= 0 && ::write(m_letGo, &byte, 1) == 1;
        if (m_letGo >= 0)
            ::close(std::exchange(m_letGo, -1));
        int status = 0;
        const bool ended = m_child > 0 && ::waitpid(std::exchange(m_child, -1), &status, 0) > 0;
        return letGo && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static std::pair<int, int> &pipes()
    {
        static std::pair<int, int> ends{-1, -1};
        return ends;
    }
    pid_t m_child = -1;
    int m_letGo = -1;
    bool m_stopped = false;
};

} // namespace hoardlin::test
