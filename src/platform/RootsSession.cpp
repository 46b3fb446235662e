#include "platform/RootsSession.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QAccessible>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QList>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include "disk/Folder.h"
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

// Root's session's runtime folder, as the login manager makes it.
constexpr char kRootsRuntimeFolder[] = "/run/user/0";

// The runtime folder root's start made for Qt, where it made one.
QByteArray g_runtimeFolderMade;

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

// A local X display, its name read as the X library reads it: the socket
// the library reaches (by the same name in the abstract namespace first,
// then by the path), and the name root hands the library instead, which
// reaches the same socket and never a server over the network.
struct LocalX {
    QByteArray socket;
    QByteArray handed;
};

constexpr char kXSockets[] = "/tmp/.X11-unix/X";

// "[protocol/][host]:display[.screen]", the display and screen numbers as
// strtoul reads them (so ":081" and ": +81" are display 81, as is a number
// past what an int holds, cut as the library cuts it); local where the
// protocol is "unix", or where none is named and the host is empty or
// "unix" (a host alone never makes it local where a protocol is named:
// "tcp/:0" is not); handed on as "unix/:N[.S]", the one spelling that every
// X library we build with reads as the local socket and nothing else (the
// protocol named, so no fallback to the network; "unix:N" is a host named
// "unix" to some). The path of a display's socket ("/tmp/.X11-unix/X81")
// names that display, handed on as "unix/:81". Nothing for any other name
// (a host, another protocol, another path, a name the library cannot read).
std::optional<LocalX> localXSocket(const QByteArray &display)
{
    if (display.startsWith('/')) {
        const QByteArray number = display.mid(qsizetype(sizeof kXSockets) - 1);
        if (!display.startsWith(kXSockets) || number.isEmpty() || number.size() > 9 ||
            !std::all_of(number.cbegin(), number.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const QByteArray shown = QByteArray::number(number.toInt());
        return LocalX{kXSockets + shown, "unix/:" + shown};
    }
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
    QByteArray screen;
    if (*dot != '\0') {
        if (*dot != '.')
            return std::nullopt;
        const char *screenStart = dot + 1;
        char *end = nullptr;
        const unsigned long screenNumber = std::strtoul(screenStart, &end, 10);
        if (end == screenStart || *end != '\0')
            return std::nullopt;
        screen = '.' + QByteArray::number(static_cast<int>(screenNumber));
    }
    const bool local = slash < 0 ? (host.isEmpty() || host == "unix") : protocol == "unix";
    if (!local)
        return std::nullopt;
    const QByteArray shown = QByteArray::number(static_cast<int>(number));
    return LocalX{kXSockets + shown, "unix/:" + shown + screen};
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

// How long a display's server has to answer the start's first word, and
// the window system's connection to be made and looked at.
constexpr int kAnswerSeconds = 5;

// How long a client that cannot be told is waited for to leave.
constexpr int kClientsSettleMilliseconds = 2000;

// What an X server is first sent: the start of a connection (this
// computer's byte order, the protocol's version 11.0, no authority), which
// every server answers at once, yes or no.
QByteArray xConnectionStart()
{
    const quint16 major = 11;
    QByteArray start(12, '\0');
    start[0] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 'l' : 'B';
    std::memcpy(start.data() + 2, &major, sizeof major);
    return start;
}

std::optional<NotRootsDisplay> notRootsXDisplay(const DisplayOptions &given, QByteArray *handed)
{
    const Named display = xDisplayNamed(given);
    if (display.value.isEmpty())
        return std::nullopt;
    const std::optional<LocalX> socket = localXSocket(display.value);
    if (!socket && display.value.startsWith('/'))
        return NotRootsDisplay{QStringLiteral("%1: a path that names no X display (a display is named \":0\", or by "
                                              "its socket, %2)")
                                   .arg(display.what, QLatin1String(kXSockets) + QLatin1Char('0')),
                               std::nullopt};
    if (!socket)
        return NotRootsDisplay{QStringLiteral("%1: not a local display (\":0\" or \"unix:0\"), so whose it is "
                                              "cannot be told")
                                   .arg(display.what),
                               std::nullopt};
    // The X library tries the abstract name first, then the path: where
    // either answers, root must run what answers, and the first that does
    // must answer in time.
    std::optional<bool> reached; // abstract or not, where something listens
    for (const bool abstract : {true, false}) {
        const SocketPeer peer = peerOfLocalSocket(socket->socket, abstract);
        if (const std::optional<NotRootsDisplay> found = heldBy(display.what, QStringLiteral("an X server"), peer))
            return found;
        if (!reached && peer.look == SocketPeer::Look::Held)
            reached = abstract;
    }
    // A server whose last client has just left (the look's own) starts
    // anew, and hangs up on whoever comes meanwhile: asked again, a few
    // times a second, within the time it has.
    FirstAnswer answer = FirstAnswer::NoOne;
    QElapsedTimer asked;
    asked.start();
    while (reached) {
        answer = firstAnswerAt(socket->socket, *reached, xConnectionStart(),
                               int(std::max<qint64>(1, kAnswerSeconds * 1000 - asked.elapsed())));
        if (answer != FirstAnswer::HungUp || asked.elapsed() >= kAnswerSeconds * 1000)
            break;
        QThread::msleep(100);
    }
    if (answer == FirstAnswer::Silent)
        return NotRootsDisplay{QStringLiteral("%1: an X server that did not answer within %2 seconds")
                                   .arg(display.what)
                                   .arg(kAnswerSeconds),
                               std::nullopt};
    if (answer != FirstAnswer::Answered)
        return NotRootsDisplay{QStringLiteral("%1: no X server listens there on this computer (at %2), and root's "
                                              "program reaches a display only there, never over the network")
                                   .arg(display.what, shownPath(socket->socket)),
                               std::nullopt};
    if (handed)
        *handed = socket->handed;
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

// The handle of a bus connection, as the bus library holds it (Qt's own
// among them); -1 where it cannot be had.
int busConnectionHandle(void *connection)
{
    int handle = -1;
    if (!connection || !dbus_connection_get_socket(static_cast<DBusConnection *>(connection), &handle))
        return -1;
    return handle;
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

// The accessibility bus's address, as root's session bus at `address`
// tells it (starting it where it is started on demand); empty where it
// tells none within the time a display has to answer. Asked on a
// connection of its own, closed at once, before any thread runs.
QByteArray accessibilityBusOf(const QByteArray &address)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection *bus = dbus_connection_open_private(address.constData(), &error);
    QByteArray told;
    if (bus) {
        dbus_connection_set_exit_on_disconnect(bus, false);
        DBusMessage *call = nullptr;
        DBusMessage *reply = nullptr;
        const char *text = nullptr;
        const int handle = busConnectionHandle(bus);
        const SocketPeer peer = handle < 0 ? SocketPeer{} : peerOfConnection(handle);
        if (peer.look == SocketPeer::Look::Held && peer.user == 0 && dbus_bus_register(bus, &error) &&
            (call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")) &&
            (reply = dbus_connection_send_with_reply_and_block(bus, call, kAnswerSeconds * 1000, &error)) &&
            dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
            told = text;
        if (reply)
            dbus_message_unref(reply);
        if (call)
            dbus_message_unref(call);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    dbus_error_free(&error);
    return told;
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

// A function of a library the process has loaded already, by its symbol:
// looked up, never loaded here; nothing where it is not there.
void *functionOfLoadedLibrary(const char *library, const char *symbol)
{
    void *loaded = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!loaded)
        return nullptr;
    void *function = ::dlsym(loaded, symbol);
    ::dlclose(loaded);
    return function;
}

// The window system's X connection, as the X library holds it; nothing
// where there is none.
xcb_connection_t *xConnection()
{
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// What keeps the clients of the X server the program is connected to from
// being root's alone: each client by the process the server says it is,
// and that process's user as the system tells it now. A client the server
// cannot give a process of (one over the network, one it does not know)
// cannot be told; nor can any where the server has no X-Resource
// extension (1.2, which tells clients' processes).
std::optional<NotRootsDisplay> notRootsClientsNow(const QString &what, bool *untoldOnly);

std::optional<NotRootsDisplay> notRootsClients(const QString &what)
{
    // A client whose process has just ended (the one before it, killed) is
    // still among them for a moment: one that cannot be told is asked
    // about again, a few times a second, for a moment.
    QElapsedTimer asked;
    asked.start();
    for (;;) {
        bool untoldOnly = false;
        const std::optional<NotRootsDisplay> found = notRootsClientsNow(what, &untoldOnly);
        if (!found || !untoldOnly || asked.elapsed() >= kClientsSettleMilliseconds)
            return found;
        QThread::msleep(100);
    }
}

std::optional<NotRootsDisplay> notRootsClientsNow(const QString &what, bool *untoldOnly)
{
    xcb_connection_t *connection = xConnection();
    if (!connection)
        return NotRootsDisplay{QStringLiteral("%1: an X server whose connection could not be found to ask who its "
                                              "clients are")
                                   .arg(what),
                               std::nullopt};
    const auto freed = [](void *reply) { std::free(reply); };
    const NotRootsDisplay cannotTell{QStringLiteral("%1: an X server that cannot tell whose its clients are (it has "
                                                    "no X-Resource extension)")
                                         .arg(what),
                                     std::nullopt};
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_res_id);
    if (!extension || !extension->present)
        return cannotTell;
    const std::unique_ptr<xcb_res_query_version_reply_t, decltype(freed)> version(
        xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr), freed);
    if (!version || version->server_major < 1 || (version->server_major == 1 && version->server_minor < 2))
        return cannotTell;
    const std::unique_ptr<xcb_res_query_clients_reply_t, decltype(freed)> clients(
        xcb_res_query_clients_reply(connection, xcb_res_query_clients(connection), nullptr), freed);
    xcb_res_client_id_spec_t every{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(freed)> ids(
        xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &every), nullptr), freed);
    if (!clients || !ids)
        return cannotTell;
    // Each client's process, by the base of its resources.
    QList<QPair<quint32, pid_t>> processes;
    for (xcb_res_client_id_value_iterator_t id = xcb_res_query_client_ids_ids_iterator(ids.get()); id.rem;
         xcb_res_client_id_value_next(&id)) {
        if ((id.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && id.data->length >= 4)
            processes.append({id.data->spec.client, pid_t(*xcb_res_client_id_value_value(id.data))});
    }
    bool untold = false;
    for (xcb_res_client_iterator_t client = xcb_res_query_clients_clients_iterator(clients.get()); client.rem;
         xcb_res_client_next(&client)) {
        const quint32 base = client.data->resource_base;
        const auto process = std::find_if(processes.cbegin(), processes.cend(),
                                          [base](const QPair<quint32, pid_t> &p) { return p.first == base; });
        const std::optional<uid_t> user =
            process == processes.cend() ? std::nullopt : userOfProcess(process->second);
        if (!user)
            untold = true;
        else if (*user != 0)
            return NotRootsDisplay{QStringLiteral("%1: an X server that root runs, with a client that %2 runs")
                                       .arg(what, userNameForMessage(*user)),
                                   *user};
    }
    *untoldOnly = untold;
    if (untold)
        return NotRootsDisplay{QStringLiteral("%1: an X server with a client whose user cannot be told (one over "
                                              "the network, or one whose process the server does not know)")
                                   .arg(what),
                               std::nullopt};
    return std::nullopt;
}

} // namespace

QString whyRootsDisplayIsNotItsOwn(const DisplayOptions &given, QByteArray *handed)
{
    if (::geteuid() != 0)
        return {};
    const QByteArray platform = platformNamed(given);
    const bool plain = plainPlatform(platform);
    QList<NotRootsDisplay> found;
    if (!plain || platform == "xcb") {
        if (const std::optional<NotRootsDisplay> x = notRootsXDisplay(given, handed))
            found << *x;
    }
    if (!plain || platform == "wayland") {
        if (const std::optional<NotRootsDisplay> wayland = notRootsWaylandDisplay(platform == "wayland"))
            found << *wayland;
    }
    return displayRefusal(found);
}

QString rootsDisplayDidNotAnswer(const DisplayOptions &given, int seconds)
{
    const std::optional<Named> wayland = waylandSocket(true);
    const QString what = platformNamed(given) == "wayland" && wayland ? wayland->what : xDisplayNamed(given).what;
    return displayRefusal({NotRootsDisplay{QStringLiteral("%1: a display whose server did not answer within %2 "
                                                          "seconds")
                                               .arg(what)
                                               .arg(seconds),
                                           std::nullopt}});
}

int rootsDisplaySeconds()
{
    return kAnswerSeconds;
}

QString whyRootsDisplaysClientsAreNotItsOwn(const DisplayOptions &given)
{
    if (::geteuid() != 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    if (const std::optional<NotRootsDisplay> client = notRootsClients(xDisplayNamed(given).what))
        return displayRefusal({*client});
    return {};
}

QString whyRootsConnectionsAreNotItsOwn(const DisplayOptions &given)
{
    if (::geteuid() != 0)
        return {};
    // The display: the connection the window system made, and every other
    // client of its server.
    const QString platform = QGuiApplication::platformName();
    std::optional<NotRootsDisplay> display;
    if (platform == QLatin1String("xcb")) {
        const QString what = xDisplayNamed(given).what;
        xcb_connection_t *connection = xConnection();
        const int handle = connection ? xcb_get_file_descriptor(connection) : -1;
        display = handle < 0 ? NotRootsDisplay{QStringLiteral("%1: an X server whose connection could not be "
                                                              "found to ask who runs it")
                                                   .arg(what),
                                               std::nullopt}
                             : heldBy(what, QStringLiteral("an X server"), peerOfConnection(handle));
        if (!display)
            display = notRootsClients(what);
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
    const int handle = busConnectionHandle(bus.internalPointer());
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

void turnOnRootsAccessibility()
{
    if (::geteuid() != 0 || qgetenv("AT_SPI_BUS_ADDRESS").isEmpty() || QAccessible::isActive())
        return;
    // Qt 6.4's bridge connects to the accessibility bus AT_SPI_BUS_ADDRESS
    // names as it is made, before it listens for being told so: told here.
    using Instance = QObject *(*)();
    const auto instance = reinterpret_cast<Instance>(
        functionOfLoadedLibrary("libQt6Gui.so.6", "_ZN20QSpiAccessibleBridge8instanceEv"));
    if (QObject *bridge = instance ? instance() : nullptr)
        QMetaObject::invokeMethod(bridge, "enabledChanged", Qt::DirectConnection, Q_ARG(bool, true));
}

const char *runtimeFolderMadeByTheStart()
{
    return g_runtimeFolderMade.isEmpty() ? nullptr : g_runtimeFolderMade.constData();
}

QStringList keepRootsSessionAlone()
{
    if (::geteuid() != 0)
        return {};
    QStringList changed;
    // The runtime folder, settled before Qt looks for one (as it makes the
    // application object, whatever the platform; else it makes one of its
    // own and says so): where none of root's alone is named, root's
    // session's own where it stands, private and root's alone; else the one
    // Qt would have made ("runtime-root" in the temporary folder, kept only
    // where root's alone), made here, private, and taken away again where
    // the start is refused (see runtimeFolderMadeByTheStart).
    const auto privateAndRoots = [](const QByteArray &folder) {
        const std::optional<struct stat> info = infoOfPath(folder, Links::NotFollowed);
        return info && S_ISDIR(info->st_mode) && info->st_uid == 0 && (info->st_mode & 0777) == 0700 &&
            notRootsAlone({folder}, {}).isEmpty();
    };
    if (const QByteArray folder = kRootsRuntimeFolder; qgetenv("XDG_RUNTIME_DIR").isEmpty() && privateAndRoots(folder))
        qputenv("XDG_RUNTIME_DIR", folder);
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty()) {
        const QByteArray temporary = qgetenv("TMPDIR");
        const QByteArray folder = (temporary.startsWith('/') ? temporary : QByteArray("/tmp")) + "/runtime-root";
        const bool made = makeFolder(AT_FDCWD, folder, 0700);
        if ((made || errno == EEXIST) && privateAndRoots(folder)) {
            qputenv("XDG_RUNTIME_DIR", folder);
            if (made)
                g_runtimeFolderMade = folder;
        } else if (made) {
            (void)removeEmptyFolder(folder.constData());
        }
    }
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
    // The accessibility bus: the one root's session bus tells of, root's
    // too, handed to Qt before it would look for one anywhere else (the
    // display's root window names one, which anyone on the display may
    // set); where root's bus tells of none of root's, the program goes on
    // without the session bus, and so without accessibility.
    if (const QByteArray kept = qgetenv("DBUS_SESSION_BUS_ADDRESS"); kept != kNoBus) {
        const QByteArray accessibility = accessibilityBusOf(kept);
        const std::optional<BusSocket> socket = plainBusSocket(accessibility);
        if (socket && rootsBus(*socket)) {
            qputenv("AT_SPI_BUS_ADDRESS", accessibility);
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
            changed << QStringLiteral("DBUS_SESSION_BUS_ADDRESS (no accessibility bus of root's on it: the program "
                                      "goes on without a session bus and without accessibility)");
        }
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
