#pragma once

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "disk/Sync.h"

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

} // namespace hoardlin::test
