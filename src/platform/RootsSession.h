#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hoardlin {

// Root's session: the display its windows are shown on, the buses it
// listens to and the look it takes, for a program root started. Nothing of
// another user's leads it: a display, a bus or a plugin of theirs could
// send keys to root's windows or run a program of theirs as root.

// What root's command line says of its display, where it says anything:
// Qt's own -display and -platform, which the window system takes before
// DISPLAY and QT_QPA_PLATFORM, and which are judged as those are (see
// frame/CommandLine: only a plain platform name is taken from root).
struct DisplayOptions {
    QByteArray display;  // -display's value; empty where none is given
    QByteArray platform; // -platform's; empty where none is given
};

// For the start of main(), where root started the program, once its folders
// were found root's alone and before anything (the window system above all)
// has read the environment: whether the display its windows would be shown
// on is root's alone, looked at as the window system library would reach
// it. An X display (-display, else DISPLAY, for the xcb platform) must be
// a local one, its name read as the X library reads it (":081" is display
// 81, "unix:81.0" too, a path is the socket there; a host, or a protocol
// but "unix/", is not local, whatever the host), whose server, at the
// socket the library connects to first and at the other one too, runs as
// root and answers the start of a connection within a few seconds, and
// whose authority file (XAUTHORITY, else ~/.Xauthority) is root's alone
// where there is one; where nothing listens at its local socket, it is
// refused too (the library would go on to the network). `handed` is then
// set to the name the X library is to be given instead, which reaches the
// same socket and nothing else ("unix/:81.0"). A Wayland
// display (WAYLAND_DISPLAY, else "wayland-0", in XDG_RUNTIME_DIR, for the
// wayland platform) must be a socket in a folder of root's alone whose
// compositor runs as root. The offscreen platform shows nothing and needs
// none. Where neither -platform nor QT_QPA_PLATFORM names a platform
// plainly, both displays that are set count. Empty where the program goes
// on (and for a program not run by root); else what to tell in the
// terminal before it ends, having made nothing: what named the display,
// whose it is, and how to start instead.
QString whyRootsDisplayIsNotItsOwn(const DisplayOptions &given = {}, QByteArray *handed = nullptr);

// How many seconds the display's server has to answer the start of a
// connection; the window system's connection and the look at it have
// several times as long. What the start tells where the server did not
// answer within `seconds`.
int rootsDisplaySeconds();
QString rootsDisplayDidNotAnswer(const DisplayOptions &given, int seconds);

// For the start of main(), where root started the program, once the
// application object has connected to the window system and before any
// window is shown: who serves the connections it actually made, as the
// system tells it of their sockets. The X connection or the Wayland
// display's must be served by root (a display named so that it only now
// answers, a network display's, anyone's else is not), and every client of
// that X server must be root's (see whyRootsDisplaysClientsAreNotItsOwn);
// the session bus the program reaches, where one is named, must be root's
// too. Empty where the program goes on (and for a program not run by
// root); else what to tell in the terminal before it ends: the same words
// as whyRootsDisplayIsNotItsOwn(), or the bus's.
QString whyRootsConnectionsAreNotItsOwn(const DisplayOptions &given = {});

// Where root's program is connected to an X server: whether every client
// of that server runs as root, as the server tells each client's process
// (its X-Resource extension) and the system that process's user. A client
// of another user's, one whose process cannot be told (over the network,
// or a process the server does not know), and a server without the
// extension are refused in the words of whyRootsDisplayIsNotItsOwn().
// Empty where all are root's, off X, and for a program not run by root.
QString whyRootsDisplaysClientsAreNotItsOwn(const DisplayOptions &given = {});

// Once the application object is made, where root's start handed Qt root's
// accessibility bus: Qt's accessibility bridge on it, told to begin.
void turnOnRootsAccessibility();

// The runtime folder keepRootsSessionAlone() made for root's start (where
// XDG_RUNTIME_DIR named none and root's session's own, /run/user/0, does not
// stand), which a refused start takes away again (removeEmptyFolder: safe in
// a signal handler); nothing where it made none.
const char *runtimeFolderMadeByTheStart();

// For keepRootsEnvironment(), once it has taken away what root has no need
// of: the session and the look root keeps, for a program root started (for
// another user it does nothing and returns nothing):
// - the runtime folder, settled before Qt looks for one: XDG_RUNTIME_DIR
//   where it names a folder of root's alone, else /run/user/0 where it is
//   root's and private, else "runtime-root" in the temporary folder (TMPDIR
//   where root's alone, else /tmp), made private where it does not stand
//   (see runtimeFolderMadeByTheStart), used where it stands root's,
//   private and root's alone;
// - the session bus: DBUS_SESSION_BUS_ADDRESS stays only where it is a
//   plain local socket ("unix:path=" in a folder of root's alone, or
//   "unix:abstract=") at which a bus of root's listens; else, and where none
//   is set and none of root's listens at XDG_RUNTIME_DIR's "bus", it names
//   no bus at all ("disabled:"), so that the bus library never launches one
//   of its own nor asks the display for one, and the program goes on
//   without a session bus (and so without the accessibility bus, which Qt
//   looks for only through a session bus);
// - the accessibility bus: the one root's session bus tells of
//   (org.a11y.Bus's GetAddress), where root's too, as AT_SPI_BUS_ADDRESS,
//   which Qt takes before it would ask the display's root window (whose
//   AT_SPI_BUS property anyone on the display may set); where root's bus
//   tells of none of root's, the session bus too is set to none;
// - the look: Qt's own, never a platform theme that reads the desktop's
//   settings or loads its toolkit (the GTK theme, which loads the modules
//   the display names): QGuiApplication::setDesktopSettingsAware(false),
//   and QT_QPA_PLATFORMTHEME, XDG_CURRENT_DESKTOP, XDG_SESSION_DESKTOP and
//   DESKTOP_SESSION taken away;
// - QT_QPA_PLATFORM only as the plain name "xcb", "wayland" or "offscreen"
//   (an option could open a listener, a device or a file of anyone's);
// - GTK_THEME and XCURSOR_THEME only as names, without "/" or "..".
// Returns what it took away or changed, each as the set-aside line names it.
QStringList keepRootsSessionAlone();

} // namespace hoardlin
