/*
 * Asks the system who is at the other end of local socket connections. connectLocally makes one
 * connection without waiting. peerOfLocalSocket turns that connection into a SocketPeer through
 * peerOfConnection, and firstAnswerAt sends a request on it and waits for one byte back.
 * userOfProcess reads a process's user numbers from its /proc status file. connectionTo walks this
 * process's own handles for one connected to the socket file at a path. No state is shared between
 * these calls.
 */
#include "disk/SessionPeers.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "disk/Handle.h"

namespace hoardlin {

namespace {

// A connection to a local socket that does not wait: its handle, or the
// look and errno where none could be made.
struct LocalConnection {
    // Open only where connect succeeded; every failure leaves it empty, which is what callers
    // test.
    FileHandle socket;
    // Held stays only beside an open socket; each failure sets NoOne or NotTold.
    SocketPeer::Look look = SocketPeer::Look::Held;
    int error = 0;
};

LocalConnection connectLocally(const QByteArray &name, bool abstract)
{
    LocalConnection made;
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path ends at its NUL; an abstract name follows a NUL and is as long
    // as it is given: room for one more byte either way.
    const qsizetype room = qsizetype(sizeof address.sun_path) - 1;
    // An empty name, one longer than sun_path less one byte, or one holding a NUL is refused
    // before any socket is made.
    if (name.isEmpty() || name.size() > room || name.contains('\0')) {
        made.look = SocketPeer::Look::NotTold;
        made.error = ENAMETOOLONG;
        return made;
    }
    // The address was zeroed, so an abstract name keeps the NUL at sun_path[0], and a path keeps a
    // terminating NUL after it.
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    // The family field, the name and one byte more: a path's terminating NUL or an abstract name's
    // leading one. With sun_path at offset 2, as on Linux, a 10-byte name gives 13.
    const socklen_t length = socklen_t(offsetof(struct sockaddr_un, sun_path) + size_t(name.size()) + 1);
    // With SOCK_NONBLOCK, connect returns at once: a listener whose queue is full fails with
    // EAGAIN, which becomes NotTold.
    made.socket = FileHandle(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!made.socket.isOpen()) {
        made.look = SocketPeer::Look::NotTold;
        made.error = errno;
        return made;
    }
    if (::connect(made.socket.get(), reinterpret_cast<const struct sockaddr *>(&address), length) != 0) {
        made.error = errno;
        // ENOENT (no such name) and ECONNREFUSED (no one accepts) mean nothing listens; any other
        // errno is NotTold.
        made.look = (errno == ENOENT || errno == ECONNREFUSED) ? SocketPeer::Look::NoOne : SocketPeer::Look::NotTold;
        made.socket = FileHandle();
    }
    return made;
}

} // namespace

SocketPeer peerOfLocalSocket(const QByteArray &name, bool abstract)
{
    const LocalConnection made = connectLocally(name, abstract);
    if (!made.socket.isOpen()) {
        SocketPeer peer;
        peer.look = made.look;
        peer.error = made.error;
        return peer;
    }
    // A local connect that returned 0 is already made, so the listener's credentials can be asked
    // at once; nothing is written.
    return peerOfConnection(made.socket.get());
}

FirstAnswer firstAnswerAt(const QByteArray &name, bool abstract, const QByteArray &request, int milliseconds)
{
    const LocalConnection made = connectLocally(name, abstract);
    if (!made.socket.isOpen())
        return made.look == SocketPeer::Look::NoOne ? FirstAnswer::NoOne : FirstAnswer::NotTold;
    // The request is small: the socket's buffer takes it whole at once.
    if (::send(made.socket.get(), request.constData(), size_t(request.size()), MSG_NOSIGNAL) != request.size())
        return FirstAnswer::NotTold;
    struct pollfd waited {made.socket.get(), POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&waited, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    // 0 means the time ran out with nothing to read; a negative milliseconds makes poll wait
    // without end.
    if (ready == 0)
        return FirstAnswer::Silent;
    char first = 0;
    if (ready < 0)
        return FirstAnswer::NotTold;
    // POLLIN is also raised on a hang-up, so recv tells the cases apart: one byte is an answer, 0
    // an orderly close, and -1 (a reset, say) NotTold.
    const ssize_t got = ::recv(made.socket.get(), &first, 1, MSG_DONTWAIT);
    return got == 1 ? FirstAnswer::Answered : got == 0 ? FirstAnswer::HungUp : FirstAnswer::NotTold;
}

std::optional<uid_t> userOfProcess(pid_t process)
{
    // Zero and negative numbers are refused before any path is built.
    if (process <= 0)
        return std::nullopt;
    const QByteArray path = "/proc/" + QByteArray::number(process) + "/status";
    const FileHandle status(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!status.isOpen())
        return std::nullopt;
    QByteArray text;
    char buffer[4096];
    // Reads to end of file, retrying a read a signal broke off; any other failed read gives
    // nothing.
    for (ssize_t got; (got = ::read(status.get(), buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        text.append(buffer, got);
    }
    // The leading newline matches only a line that begins with "Uid:".
    const qsizetype line = text.indexOf("\nUid:");
    if (line < 0)
        return std::nullopt;
    // From after "Uid:" to the line's end, where simplified turns the tabs into single spaces:
    // "\t0\t1000\t0\t0" splits into four. On a last line with no newline, the negative length
    // makes mid take the rest.
    const QList<QByteArray> users = text.mid(line + 5, text.indexOf('\n', line + 1) - line - 5).simplified().split(' ');
    if (users.size() != 4)
        return std::nullopt;
    // "0 1000 0 0" gives 1000, the first that is not root's; "0 0 0 0" runs through and gives 0.
    for (const QByteArray &user : users) {
        bool read = false;
        const uint number = user.toUInt(&read);
        if (!read)
            return std::nullopt;
        if (number != 0)
            return uid_t(number);
    }
    return uid_t(0);
}

SocketPeer peerOfConnection(int handle)
{
    SocketPeer peer;
    peer.look = SocketPeer::Look::NotTold;
    struct sockaddr_storage address {};
    socklen_t addressSize = sizeof address;
    // A handle that is not a socket, or not open, fails here with its own errno.
    if (::getsockname(handle, reinterpret_cast<struct sockaddr *>(&address), &addressSize) != 0) {
        peer.error = errno;
        return peer;
    }
    // The system tells credentials of the other end of a local socket only;
    // of a network connection it makes some up.
    if (address.ss_family != AF_UNIX) {
        peer.error = EPROTONOSUPPORT;
        return peer;
    }
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    // A short answer is refused as well as a failed call.
    if (::getsockopt(handle, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        peer.error = errno;
        return peer;
    }
    peer.look = SocketPeer::Look::Held;
    peer.user = credentials.uid;
    return peer;
}

int connectionTo(const QByteArray &path)
{
    struct stat wanted {};
    // A missing path, or one that is not a socket file, gives -1 before any handle is looked at.
    if (::stat(path.constData(), &wanted) != 0 || !S_ISSOCK(wanted.st_mode))
        return -1;
    // Handles past this many no program of this kind holds.
    constexpr int kHandlesLookedAt = 65536;
    struct rlimit limit {};
    // Up to the soft limit on open files, or 65536 where that limit is larger or cannot be read: a
    // limit of 1024 looks at handles 0 to 1023.
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < rlim_t(kHandlesLookedAt)
        ? int(limit.rlim_cur)
        : kHandlesLookedAt;
    for (int handle = 0; handle < last; ++handle) {
        struct sockaddr_un address {};
        socklen_t size = sizeof address;
        // getpeername gives the name the listener bound. Handles that are not local sockets,
        // unnamed peers and abstract names (first byte NUL) have no file to compare, and are
        // passed over.
        if (::getpeername(handle, reinterpret_cast<struct sockaddr *>(&address), &size) != 0 ||
            address.sun_family != AF_UNIX || size <= offsetof(struct sockaddr_un, sun_path) ||
            address.sun_path[0] == '\0')
            continue;
        // Bounded by the bytes the system filled, as a path that fills sun_path has no NUL.
        const size_t length = ::strnlen(address.sun_path, size - offsetof(struct sockaddr_un, sun_path));
        const QByteArray bound(address.sun_path, qsizetype(length));
        struct stat found {};
        // A socket file removed or replaced since it was bound fails here or differs, and is
        // passed over. The scan climbs, so the lowest matching handle is returned.
        if (::stat(bound.constData(), &found) == 0 && found.st_dev == wanted.st_dev && found.st_ino == wanted.st_ino)
            return handle;
    }
    return -1;
}

} // namespace hoardlin
