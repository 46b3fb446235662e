#pragma once

#include <QString>
#include <QStringList>

namespace hoardlin {

// Root's session: the display its windows are shown on, the buses it
// listens to and the look it takes, for a program root started. Nothing of
// another user's leads it: a display, a bus or a plugin of theirs could
// send keys to root's windows or run a program of theirs as root.

// For the start of main(), where root started the program, once its folders
// were found root's alone and before anything (the window system above all)
// has read the environment: whether the display its windows would be shown
// on is root's alone, looked at as the window system library would reach
// it. An X display (DISPLAY, for the xcb platform) must be a local one
// (":N" or "unix:N"), whose server, at the socket the library connects to
// first and at the other one too, runs as root, and whose authority file
// (XAUTHORITY, else ~/.Xauthority) is root's alone where there is one; a
// Wayland display (WAYLAND_DISPLAY, for the wayland platform) must be a
// socket in a folder of root's alone whose compositor runs as root. The
// offscreen platform shows nothing and needs none. Where QT_QPA_PLATFORM
// names no platform plainly, both displays that are set count. A display
// that nothing answers at is left to the window system to report. Empty
// where the program goes on (and for a program not run by root); else what
// to tell in the terminal before it ends, having made nothing: what the
// display is, whose, and how to start instead.
QString whyRootsDisplayIsNotItsOwn();

// For keepRootsEnvironment(), once it has taken away what root has no need
// of: the session and the look root keeps, for a program root started (for
// another user it does nothing and returns nothing):
// - the session bus: DBUS_SESSION_BUS_ADDRESS stays only where it is a
//   plain local socket ("unix:path=" in a folder of root's alone, or
//   "unix:abstract=") at which a bus of root's listens; else, and where none
//   is set and none of root's listens at XDG_RUNTIME_DIR's "bus", it names
//   no bus at all ("disabled:"), so that the bus library never launches one
//   of its own nor asks the display for one, and the program goes on
//   without a session bus (and so without the accessibility bus, which Qt
//   looks for only through a session bus);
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
