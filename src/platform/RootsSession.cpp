#include "platform/RootsSession.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>

#include <algorithm>
#include <optional>
#include <unistd.h>

#include "disk/Handle.h"
#include "disk/SessionPeers.h"
#include "disk/Users.h"

namespace hoardlin {
namespace {

// What the session bus is set to where root has none of its own: no
// address the bus library knows, so that it connects nowhere, launches
// nothing and asks no display.
constexpr char kNoBus[] = "disabled:";

// The platforms root's windows may be drawn by, each named plainly.
bool plainPlatform(const QByteArray &platform)
{
    return platform == "xcb" || platform == "wayland" || platform == "offscreen";
}

// What keeps a display from being root's alone, for the refusal.
struct NotRootsDisplay {
    QString line;                 // "DISPLAY=:0: an X server that the user alice runs"
    std::optional<uid_t> user;    // the user it is known to be held by
};

QString variable(const char *name, const QByteArray &value)
{
    return QString::fromLatin1(name) + QLatin1Char('=') + shownPath(value);
}

// A place on the way to a file, or the file, that is not root's alone.
NotRootsDisplay notAlone(const QString &what, const NotRootsAlone &place)
{
    QString whose;
    std::optional<uid_t> user;
    switch (place.why) {
    case NotRootsAlone::Why::AnotherUsers:
        whose = QStringLiteral("%1's").arg(userNameForMessage(place.owner));
        user = place.owner;
        break;
    case NotRootsAlone::Why::GroupMayChange:
        whose = QStringLiteral("root's, but %1 may change it").arg(groupNameForMessage(place.group));
        break;
    case NotRootsAlone::Why::EveryUserMayChange:
        whose = QStringLiteral("root's, but every user may change it");
        break;
    case NotRootsAlone::Why::AccessList:
        whose = QStringLiteral("root's, but its access list lets other users change it");
        break;
    case NotRootsAlone::Why::DefaultAccessList:
        whose = QStringLiteral("root's, but its default access list lets other users change what is made in it");
        break;
    case NotRootsAlone::Why::AccessListNotRead:
    case NotRootsAlone::Why::DefaultAccessListNotRead:
        whose = QStringLiteral("root's, but its access list could not be read (%1), so who else may change it is "
                               "not known")
                    .arg(qt_error_string(place.error));
        break;
    }
    return {QStringLiteral("%1: %2 is %3").arg(what, shownPath(place.path), whose), user};
}

// Who listens at a display's socket: nothing where root does, or nothing
// does.
std::optional<NotRootsDisplay> heldBy(const QString &what, const QString &server, const SocketPeer &peer)
{
    if (peer.look == SocketPeer::Look::Held && peer.user != 0)
        return NotRootsDisplay{QStringLiteral("%1: %2 that %3 runs").arg(what, server, userNameForMessage(peer.user)),
                               peer.user};
    if (peer.look == SocketPeer::Look::NotTold)
        return NotRootsDisplay{QStringLiteral("%1: %2 that could not be asked who runs it (%3)")
                                   .arg(what, server, qt_error_string(peer.error)),
                               std::nullopt};
    return std::nullopt;
}

// The display number of a plain local X display (":0", "unix:0.1");
// nothing for any other (a host, a protocol, a path).
std::optional<QByteArray> localDisplayNumber(const QByteArray &display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray host = display.left(colon);
    if (!host.isEmpty() && host != "unix")
        return std::nullopt;
    const QList<QByteArray> parts = display.mid(colon + 1).split('.');
    if (parts.size() > 2)
        return std::nullopt;
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > 9 ||
            !std::all_of(part.cbegin(), part.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    return parts.constFirst();
}

std::optional<NotRootsDisplay> notRootsXDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return std::nullopt;
    const QString what = variable("DISPLAY", display);
    const std::optional<QByteArray> number = localDisplayNumber(display);
    if (!number)
        return NotRootsDisplay{QStringLiteral("%1: not a local display (\":0\" or \"unix:0\"), so whose it is "
                                              "cannot be told")
                                   .arg(what),
                               std::nullopt};
    // The X library tries the abstract name first, then the path: where
    // either answers, root must run what answers.
    const QByteArray socket = "/tmp/.X11-unix/X" + *number;
    bool answered = false;
    for (const bool abstract : {true, false}) {
        const SocketPeer peer = peerOfLocalSocket(socket, abstract);
        if (const std::optional<NotRootsDisplay> found = heldBy(what, QStringLiteral("an X server"), peer))
            return found;
        answered = answered || peer.look == SocketPeer::Look::Held;
    }
    if (!answered)
        return std::nullopt;
    // Its authority file, read to connect.
    const QByteArray named = qgetenv("XAUTHORITY");
    const QByteArray home = qgetenv("HOME");
    const QByteArray authority = !named.isEmpty() ? named : home.isEmpty() ? QByteArray() : home + "/.Xauthority";
    const QString authorityWhat = named.isEmpty() ? shownPath(authority) : variable("XAUTHORITY", named);
    if (authority.isEmpty())
        return std::nullopt;
    if (!authority.startsWith('/'))
        return NotRootsDisplay{QStringLiteral("%1: a relative path, read in whatever folder the program is "
                                              "started in")
                                   .arg(authorityWhat),
                               std::nullopt};
    if (const std::optional<NotRootsAlone> place = fileNotRootsAlone(authority))
        return notAlone(authorityWhat, *place);
    return std::nullopt;
}

std::optional<NotRootsDisplay> notRootsWaylandDisplay(bool named)
{
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        if (!named)
            return std::nullopt;
        display = "wayland-0";
    }
    const QString what = variable("WAYLAND_DISPLAY", display);
    QByteArray socket = display;
    if (!display.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (!runtime.startsWith('/'))
            return std::nullopt;
        socket = runtime + '/' + display;
    }
    if (const std::optional<NotRootsAlone> place = fileNotRootsAlone(socket))
        return notAlone(what, *place);
    return heldBy(what, QStringLiteral("a compositor"), peerOfLocalSocket(socket, false));
}

// A session bus named as one plain local socket: the socket's name, and
// whether it is abstract.
struct BusSocket {
    QByteArray name;
    bool abstract = false;
};

std::optional<BusSocket> plainBusSocket(const QByteArray &address)
{
    if (!address.startsWith("unix:") || address.contains(';'))
        return std::nullopt;
    std::optional<BusSocket> socket;
    for (const QByteArray &pair : address.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const QByteArray key = pair.left(equals);
        const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
        if (key == "guid")
            continue;
        if ((key != "path" && key != "abstract") || socket || value.isEmpty())
            return std::nullopt;
        socket = BusSocket{value, key == "abstract"};
    }
    if (socket && !socket->abstract && !socket->name.startsWith('/'))
        return std::nullopt;
    return socket;
}

// Whether a bus of root's listens there, at a socket that no one else may
// replace.
bool rootsBus(const BusSocket &socket)
{
    if (!socket.abstract && fileNotRootsAlone(socket.name))
        return false;
    const SocketPeer peer = peerOfLocalSocket(socket.name, socket.abstract);
    return peer.look == SocketPeer::Look::Held && peer.user == 0;
}

// A path in a bus address, its bytes beyond the plain ones escaped.
QByteArray busAddressOf(const QByteArray &path)
{
    return "unix:path=" + path.toPercentEncoding("/._*");
}

} // namespace

QString whyRootsDisplayIsNotItsOwn()
{
    if (::geteuid() != 0)
        return {};
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool plain = plainPlatform(platform);
    QList<NotRootsDisplay> found;
    if (!plain || platform == "xcb") {
        if (const std::optional<NotRootsDisplay> x = notRootsXDisplay())
            found << *x;
    }
    if (!plain || platform == "wayland") {
        if (const std::optional<NotRootsDisplay> wayland = notRootsWaylandDisplay(platform == "wayland"))
            found << *wayland;
    }
    if (found.isEmpty())
        return {};
    QStringList lines;
    QList<uid_t> users;
    for (const NotRootsDisplay &display : std::as_const(found)) {
        lines << display.line;
        if (display.user && !users.contains(*display.user))
            users << *display.user;
    }
    const QString instead = users.size() == 1
        ? QStringLiteral("Start it as %1, without sudo or su, or as root on a display of root's own.")
              .arg(userNameForMessage(users.constFirst()))
        : QStringLiteral("Start it as the user whose display it is, without sudo or su, or as root on a display of "
                         "root's own.");
    return QStringLiteral("Dediredo Hoardlin was started by root, but the display it would show its windows on is "
                          "not root's alone:\n%1\n\nAs root the program shows its windows only on a display of "
                          "root's own, reached through nothing of another user's: another user's display can type "
                          "into its windows and lead it to run a program of theirs. %2\n\nThe program ends without "
                          "making anything.")
        .arg(lines.join(QLatin1Char('\n')), instead);
}

QStringList keepRootsSessionAlone()
{
    if (::geteuid() != 0)
        return {};
    QStringList changed;
    // The session bus: root's own, or none.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus.isEmpty()) {
        const std::optional<BusSocket> socket = plainBusSocket(bus);
        if (!socket || !rootsBus(*socket)) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
            changed << QStringLiteral("DBUS_SESSION_BUS_ADDRESS (not a bus of root's: the program goes on without "
                                      "a session bus)");
        }
    } else {
        // Where none is named, the bus library takes root's at the runtime
        // folder's "bus", else would launch one or ask the display.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const BusSocket roots{runtime + "/bus", false};
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                runtime.startsWith('/') && rootsBus(roots) ? busAddressOf(roots.name) : QByteArray(kNoBus));
    }
    // Qt's own look: no theme that reads the desktop's settings.
    QGuiApplication::setDesktopSettingsAware(false);
    for (const char *name : {"DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"}) {
        if (qEnvironmentVariableIsSet(name)) {
            qunsetenv(name);
            changed << QString::fromLatin1(name);
        }
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !plainPlatform(platform)) {
        qunsetenv("QT_QPA_PLATFORM");
        changed << QStringLiteral("QT_QPA_PLATFORM");
    }
    for (const char *name : {"GTK_THEME", "XCURSOR_THEME"}) {
        const QByteArray theme = qgetenv(name);
        if (theme.contains('/') || theme.contains("..")) {
            qunsetenv(name);
            changed << QString::fromLatin1(name);
        }
    }
    return changed;
}

} // namespace hoardlin
