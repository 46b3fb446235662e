/*
 * Wraps the system's lock calls: flock, whole-file fcntl locks on the open file, and write leases
 * held for a WriteLease's lifetime.
 */
#include "disk/Locks.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "disk/TestSeams.h"

namespace hoardlin {

bool tryLockExclusive(int handle)
{
    return ::flock(handle, LOCK_EX | LOCK_NB) == 0;
}

int lockWholeFile(int handle, bool forWriting)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    // Zeroed, so start and length 0 cover the whole file, however it grows.
    struct flock whole {};
    whole.l_type = forWriting ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(handle, F_OFD_SETLK, &whole) == 0 || errno == EINVAL)
        return 0;
    const int error = errno == EACCES ? EAGAIN : errno;
    ::flock(handle, LOCK_UN);
    return error;
}

bool openForWriting(int handle)
{
    return (::fcntl(handle, F_GETFL) & O_ACCMODE) == O_RDWR;
}

WriteLease::WriteLease(int handle)
    : m_handle(handle)
{
    if (const int refusal = testSeams().leaseRefusal) {
        // Set from the test seam, no system call is made and m_held stays false, so the destructor
        // unlocks nothing.
        m_refusal = refusal;
        return;
    }
    // The signal first: a lease granted with SIGIO, whose default ends the
    // program, could be broken before it is changed.
    if (::fcntl(handle, F_SETSIG, SIGURG) != 0 || ::fcntl(handle, F_SETLEASE, F_WRLCK) != 0) {
        m_refusal = errno;
        return;
    }
    m_held = true;
}

WriteLease::~WriteLease()
{
    if (m_held)
        ::fcntl(m_handle, F_SETLEASE, F_UNLCK);
}

bool WriteLease::breakPending() const
{
    return m_held && ::fcntl(m_handle, F_GETLEASE) != F_WRLCK;
}

} // namespace hoardlin
