#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

#include "disk/RootsAlone.h"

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

// For a program run by root, of a file it reads (an authority file, a
// socket) named by an absolute path: what keeps it from being root's alone.
// The folder that holds it, and the way to it, as notRootsAlone() looks at
// them; the file itself, looked at as itself, must be root's and
// changeable by no one else (where it is root's link, what the link leads
// to is looked at the same way, as far as the system follows links).
// Nothing where it is root's alone or not there at all (in a folder root's
// alone); for a program not run by root, nothing.
std::optional<NotRootsAlone> fileNotRootsAlone(const QByteArray &path, int depth = 0);

} // namespace hoardlin
