#include "disk/SessionPeers.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "disk/Handle.h"

namespace hoardlin {

SocketPeer peerOfLocalSocket(const QByteArray &name, bool abstract)
{
    SocketPeer peer;
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path ends at its NUL; an abstract name follows a NUL and is as long
    // as it is given: room for one more byte either way.
    const qsizetype room = qsizetype(sizeof address.sun_path) - 1;
    if (name.isEmpty() || name.size() > room || name.contains('\0')) {
        peer.look = SocketPeer::Look::NotTold;
        peer.error = ENAMETOOLONG;
        return peer;
    }
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(struct sockaddr_un, sun_path) + size_t(name.size()) + 1);
    const FileHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isOpen()) {
        peer.look = SocketPeer::Look::NotTold;
        peer.error = errno;
        return peer;
    }
    if (::connect(socket.get(), reinterpret_cast<const struct sockaddr *>(&address), length) != 0) {
        peer.error = errno;
        peer.look = (errno == ENOENT || errno == ECONNREFUSED) ? SocketPeer::Look::NoOne : SocketPeer::Look::NotTold;
        return peer;
    }
    return peerOfConnection(socket.get());
}

SocketPeer peerOfConnection(int handle)
{
    SocketPeer peer;
    peer.look = SocketPeer::Look::NotTold;
    struct sockaddr_storage address {};
    socklen_t addressSize = sizeof address;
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
    // Handles past this many no program of this kind holds.
    constexpr int kHandlesLookedAt = 65536;
    struct rlimit limit {};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < rlim_t(kHandlesLookedAt)
        ? int(limit.rlim_cur)
        : kHandlesLookedAt;
    for (int handle = 0; handle < last; ++handle) {
        struct sockaddr_un address {};
        socklen_t size = sizeof address;
        if (::getpeername(handle, reinterpret_cast<struct sockaddr *>(&address), &size) != 0 ||
            address.sun_family != AF_UNIX || size <= offsetof(struct sockaddr_un, sun_path) ||
            address.sun_path[0] == '\0')
            continue;
        const size_t length = ::strnlen(address.sun_path, size - offsetof(struct sockaddr_un, sun_path));
        if (QByteArray(address.sun_path, qsizetype(length)) == path)
            return handle;
    }
    return -1;
}

} // namespace hoardlin
