#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

namespace hoardlin {

// Who listens on a local socket, as the system tells it of the process at
// the other end (its credentials when it began to listen).
struct SocketPeer {
    enum class Look {
        Held,       // someone listens there: `user` runs it
        NoOne,      // nothing listens there (no such name, or no one accepts)
        NotTold,    // a connection could not be made or asked (`error`)
    };
    Look look = Look::NoOne;
    uid_t user = 0;
    int error = 0;
};

// Connects to the socket named (a path, or a name in the abstract
// namespace, without its leading NUL), asks who listens there, and hangs
// up at once: nothing is sent. Never waits: a listener whose queue is full
// is NotTold.
SocketPeer peerOfLocalSocket(const QByteArray &name, bool abstract);

// Who serves a connection this process holds (its socket's handle), as the
// system tells it of the process at the other end: only a local socket can
// tell, any other handle (a network connection among them) is NotTold.
SocketPeer peerOfConnection(int handle);

// The handle of a connection this process holds to the local socket at
// `path`, the lowest where there are several; -1 where it holds none. The
// socket is compared by the file it is (its device and inode), however the
// listener or `path` spells it: a trailing "/", a doubled one, a link on
// the way.
int connectionTo(const QByteArray &path);

// Whether a server answers at a local socket (named as for
// peerOfLocalSocket): connects, sends `request`, and waits at most
// `milliseconds` for the first byte of an answer, then hangs up.
enum class FirstAnswer {
    Answered,
    Silent,  // connected, but nothing came back in time
    HungUp,  // the server closed the connection without a word
    NoOne,   // nothing listens there
    NotTold, // a connection could not be made
};
FirstAnswer firstAnswerAt(const QByteArray &name, bool abstract, const QByteArray &request, int milliseconds);

// Whose a process is, by its number, as the system tells it now: root
// (0) only where its every user number (real, effective, saved, file
// system's) is root's, else the first that is not; nothing where no such
// process runs (or it cannot be asked).
std::optional<uid_t> userOfProcess(pid_t process);

} // namespace hoardlin
