#include "platform/RootsSession.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QList>

#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <unistd.h>

#include "disk/Handle.h"
#include "disk/RootsAlone.h"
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

// The socket of a local X display, its name read as the X library reads
// it: "[protocol/][host]:display[.screen]", the display and screen
// numbers as strtoul reads them (so ":081" and ": +81" are display 81, as
// is a number past what an int holds, cut as the library cuts it); local
// where the protocol is "unix", or where none is named and the host is
// empty or "unix". Nothing for any other name (a host, another protocol, a
// path to a socket, a name the library cannot read).
std::optional<QByteArray> localXSocket(const QByteArray &display)
{
    if (display.startsWith('/'))
        return std::nullopt;
    const qsizetype slash = display.lastIndexOf('/');
    const QByteArray protocol = slash < 0 ? QByteArray() : display.left(slash);
    const QByteArray name = display.mid(slash + 1);
    const qsizetype colon = name.lastIndexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray host = name.left(colon);
    const QByteArray numbers = name.mid(colon + 1);
    const char *start = numbers.constData();
    char *dot = nullptr;
    const unsigned long number = std::strtoul(start, &dot, 10);
    if (dot == start)
        return std::nullopt;
    if (*dot != '\0') {
        if (*dot != '.')
            return std::nullopt;
        const char *screen = dot + 1;
        char *end = nullptr;
        (void)std::strtoul(screen, &end, 10);
        if (end == screen || *end != '\0')
            return std::nullopt;
    }
    const bool local = slash < 0 ? (host.isEmpty() || host == "unix") : protocol == "unix";
    if (!local)
        return std::nullopt;
    return "/tmp/.X11-unix/X" + QByteArray::number(static_cast<int>(number));
}

// What named the X display: -display on the command line, else DISPLAY.
struct Named {
    QByteArray value;
    QString what; // "DISPLAY=:0", "-display :0"
};

Named xDisplayNamed(const DisplayOptions &given)
{
    if (!given.display.isEmpty())
        return {given.display, QStringLiteral("-display ") + shownPath(given.display)};
    const QByteArray display = qgetenv("DISPLAY");
    return {display, variable("DISPLAY", display)};
}

std::optional<NotRootsDisplay> notRootsXDisplay(const DisplayOptions &given)
{
    const Named display = xDisplayNamed(given);
    if (display.value.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> socket = localXSocket(display.value);
    if (!socket)
        return NotRootsDisplay{QStringLiteral("%1: not a local display (\":0\" or \"unix:0\"), so whose it is "
                                              "cannot be told")
                                   .arg(display.what),
                               std::nullopt};
    // The X library tries the abstract name first, then the path: where
    // either answers, root must run what answers.
    bool answered = false;
    for (const bool abstract : {true, false}) {
        const SocketPeer peer = peerOfLocalSocket(*socket, abstract);
        if (const std::optional<NotRootsDisplay> found = heldBy(display.what, QStringLiteral("an X server"), peer))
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

// The socket of the Wayland display, as the library reaches it, and what
// named it: WAYLAND_DISPLAY (a path, or a name in XDG_RUNTIME_DIR), else,
// where the platform is named, "wayland-0" in XDG_RUNTIME_DIR. Nothing
// where no display is named, or no runtime folder holds a relative one.
std::optional<Named> waylandSocket(bool named)
{
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty() && !named)
        return std::nullopt;
    if (display.startsWith('/'))
        return Named{display, variable("WAYLAND_DISPLAY", display)};
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/'))
        return std::nullopt;
    if (display.isEmpty())
        return Named{runtime + "/wayland-0",
                     variable("XDG_RUNTIME_DIR", runtime) + QStringLiteral(" (WAYLAND_DISPLAY unset: its wayland-0)")};
    return Named{runtime + '/' + display, variable("WAYLAND_DISPLAY", display)};
}

std::optional<NotRootsDisplay> notRootsWaylandDisplay(bool named)
{
    const std::optional<Named> socket = waylandSocket(named);
    if (!socket)
        return std::nullopt;
    if (const std::optional<NotRootsAlone> place = fileNotRootsAlone(socket->value))
        return notAlone(socket->what, *place);
    return heldBy(socket->what, QStringLiteral("a compositor"), peerOfLocalSocket(socket->value, false));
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

// The platform named plainly or not: -platform, else QT_QPA_PLATFORM.
QByteArray platformNamed(const DisplayOptions &given)
{
    return !given.platform.isEmpty() ? given.platform : qgetenv("QT_QPA_PLATFORM");
}

// What the start tells where a display is not root's alone: each line,
// and how to start instead.
QString displayRefusal(const QList<NotRootsDisplay> &found)
{
    if (found.isEmpty())
        return {};
    QStringList lines;
    QList<uid_t> users;
    for (const NotRootsDisplay &display : found) {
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

// The handle of the window system's X connection, as the X library holds
// it; -1 where it cannot be had. The library is the one the platform
// plugin loaded: looked up, never loaded here.
int xConnectionHandle()
{
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return -1;
    void *library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return -1;
    using HandleOf = int (*)(xcb_connection_t *);
    const auto handleOf = reinterpret_cast<HandleOf>(::dlsym(library, "xcb_get_file_descriptor"));
    const int handle = handleOf ? handleOf(connection) : -1;
    ::dlclose(library);
    return handle;
}

// The handle of the session bus's connection, as the bus library holds
// it; -1 where it cannot be had (the library looked up as above).
int busConnectionHandle(const QDBusConnection &bus)
{
    void *connection = bus.internalPointer();
    if (!connection)
        return -1;
    void *library = ::dlopen("libdbus-1.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return -1;
    using HandleOf = quint32 (*)(void *, int *);
    const auto handleOf = reinterpret_cast<HandleOf>(::dlsym(library, "dbus_connection_get_socket"));
    int handle = -1;
    if (!handleOf || !handleOf(connection, &handle))
        handle = -1;
    ::dlclose(library);
    return handle;
}

} // namespace

QString whyRootsDisplayIsNotItsOwn(const DisplayOptions &given)
{
    if (::geteuid() != 0)
        return {};
    const QByteArray platform = platformNamed(given);
    const bool plain = plainPlatform(platform);
    QList<NotRootsDisplay> found;
    if (!plain || platform == "xcb") {
        if (const std::optional<NotRootsDisplay> x = notRootsXDisplay(given))
            found << *x;
    }
    if (!plain || platform == "wayland") {
        if (const std::optional<NotRootsDisplay> wayland = notRootsWaylandDisplay(platform == "wayland"))
            found << *wayland;
    }
    return displayRefusal(found);
}

QString whyRootsConnectionsAreNotItsOwn(const DisplayOptions &given)
{
    if (::geteuid() != 0)
        return {};
    // The display: the connection the window system made.
    const QString platform = QGuiApplication::platformName();
    std::optional<NotRootsDisplay> display;
    if (platform == QLatin1String("xcb")) {
        const QString what = xDisplayNamed(given).what;
        const int handle = xConnectionHandle();
        display = handle < 0 ? NotRootsDisplay{QStringLiteral("%1: an X server whose connection could not be "
                                                              "found to ask who runs it")
                                                   .arg(what),
                                               std::nullopt}
                             : heldBy(what, QStringLiteral("an X server"), peerOfConnection(handle));
    } else if (platform == QLatin1String("wayland")) {
        const std::optional<Named> socket = waylandSocket(true);
        const int handle = socket ? connectionTo(socket->value) : -1;
        const QString what = socket ? socket->what : variable("WAYLAND_DISPLAY", qgetenv("WAYLAND_DISPLAY"));
        display = handle < 0 ? NotRootsDisplay{QStringLiteral("%1: a compositor whose connection could not be "
                                                              "found to ask who runs it")
                                                   .arg(what),
                                               std::nullopt}
                             : heldBy(what, QStringLiteral("a compositor"), peerOfConnection(handle));
    } else if (platform != QLatin1String("offscreen")) {
        display = NotRootsDisplay{QStringLiteral("the platform %1: a window system whose server cannot be asked who "
                                                 "runs it")
                                      .arg(platform),
                                  std::nullopt};
    }
    if (display)
        return displayRefusal({*display});
    // The session bus: the connection the bus library made, where one is
    // named (the start named root's, or none).
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() || address == kNoBus)
        return {};
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    const int handle = busConnectionHandle(bus);
    const std::optional<NotRootsDisplay> held = handle < 0
        ? NotRootsDisplay{QStringLiteral("%1: a bus whose connection could not be found to ask who runs it")
                              .arg(variable("DBUS_SESSION_BUS_ADDRESS", address)),
                          std::nullopt}
        : heldBy(variable("DBUS_SESSION_BUS_ADDRESS", address), QStringLiteral("a bus"), peerOfConnection(handle));
    if (!held)
        return {};
    return QStringLiteral("Dediredo Hoardlin was started by root, but the session bus it reached is not root's "
                          "alone:\n%1\n\nAs root the program listens only to a session bus of root's own: another "
                          "user's bus can lead it to run a program of theirs. %2\n\nThe program ends without making "
                          "anything.")
        .arg(held->line,
             held->user ? QStringLiteral("Start it as %1, without sudo or su, or as root with a bus of root's own, "
                                         "or none.")
                              .arg(userNameForMessage(*held->user))
                        : QStringLiteral("Start it as root with a bus of root's own, or none."));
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
