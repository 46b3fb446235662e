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

} // namespace hoardlin
