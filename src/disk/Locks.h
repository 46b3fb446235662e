#pragma once

// Locks on open files: every lock the program takes goes through these
// calls.
namespace hoardlin {

// Takes an exclusive flock of the open file, without waiting. False, with
// errno (EWOULDBLOCK where another open file holds one).
bool tryLockExclusive(int handle);

// Locks the whole file for this open file (not for the process, so that a
// second open in the same process conflicts too), whether it was opened for
// writing or only for reading. Two locks are taken, each kind the system
// keeps apart from the other:
// - flock, exclusive, so that every two who take it conflict, even where
//   both may only read the file;
// - a lock of the whole file as fcntl takes them for an open file
//   (F_OFD_SETLK): a write lock where `forWriting`, else a read lock, which
//   still conflicts with another's write lock both ways. A system that has
//   no such locks (EINVAL) is left with the flock alone.
// (NFS, which makes flock a lock of the whole file as fcntl takes them,
// refuses it on a file opened only for reading: that is told as the error.)
// 0, EAGAIN where another holds either, or the error.
int lockWholeFile(int handle, bool forWriting);

// Whether the open file was opened for reading and writing.
bool openForWriting(int handle);

// A write lease on a file open for writing (fcntl F_SETLEASE, F_WRLCK),
// held while the object lives: the system grants it only where no one else
// (nor another open file of this process) has the file open, and only to
// its owner (or a process that may take leases); while it is held, anyone
// else's open of the file waits until it is let go (or the system's lease
// break time passes). A break is told by a signal whose default is to be
// ignored (SIGURG, set with F_SETSIG), so it never ends the program; it is
// seen by breakPending().
class WriteLease {
public:
    explicit WriteLease(int handle);
    ~WriteLease();
    WriteLease(const WriteLease &) = delete;
    WriteLease &operator=(const WriteLease &) = delete;
    // Whether it was granted; where not, errno as the system told it.
    bool held() const { return m_held; }
    int refusal() const { return m_refusal; }
    // Whether another program's open waits for it now.
    bool breakPending() const;

private:
    int m_handle = -1;
    bool m_held = false;
    int m_refusal = 0;
};

} // namespace hoardlin
