#include "disk/SessionPeers.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "disk/Folder.h"
#include "disk/Handle.h"
#include "disk/PathWalk.h"
#include "disk/Users.h"

namespace hoardlin {
namespace {
// As many links as the system follows in one path; past them no one
// opens the file.
constexpr int kLinksFollowed = 40;
}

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
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
        peer.look = SocketPeer::Look::NotTold;
        peer.error = errno;
        return peer;
    }
    peer.look = SocketPeer::Look::Held;
    peer.user = credentials.uid;
    return peer;
}

std::optional<NotRootsAlone> fileNotRootsAlone(const QByteArray &path, int depth)
{
    if (::geteuid() != 0)
        return std::nullopt;
    const QList<NotRootsAlone> way = notRootsAlone({parentPath(path)}, {});
    if (!way.isEmpty())
        return way.constFirst();
    const std::optional<struct stat> info = infoOfPath(path, Links::NotFollowed);
    if (!info)
        return std::nullopt;
    if (info->st_uid != 0)
        return notRootsAloneAt(path, NotRootsAlone::Why::AnotherUsers, info->st_uid, 0);
    if (S_ISLNK(info->st_mode)) {
        // Root's link, in a folder of root's alone: what it leads to counts.
        char target[4096];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        if (length <= 0 || size_t(length) >= sizeof target || depth >= kLinksFollowed)
            return std::nullopt;
        const QByteArray to(target, length);
        return fileNotRootsAlone(to.startsWith('/') ? to : joinedPath(parentPath(path), to), depth + 1);
    }
    // Anyone may be let write to a socket: that is to connect, and changes
    // nothing of it.
    if (S_ISSOCK(info->st_mode))
        return std::nullopt;
    if ((info->st_mode & S_IWOTH) != 0)
        return notRootsAloneAt(path, NotRootsAlone::Why::EveryUserMayChange, 0, 0);
    if ((info->st_mode & S_IWGRP) != 0 && othersInGroup(info->st_gid))
        return notRootsAloneAt(path, NotRootsAlone::Why::GroupMayChange, 0, info->st_gid);
    return std::nullopt;
}

} // namespace hoardlin
