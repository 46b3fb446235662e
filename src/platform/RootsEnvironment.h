#pragma once

#include <QString>

namespace hoardlin {

// A step of the start (see frame/RootsStart.h), where root started the
// program and its folders were found root's alone, before any library has
// read the environment: keeps only the variables the program and the
// libraries beneath it need, by name, and takes every other one away, so
// that nothing in an environment another user handed on (`su` without -l,
// `sudo -E`) leads root's libraries to a plugin, a registry, a library or a
// file of theirs:
// - the display and the session: DISPLAY, XAUTHORITY, WAYLAND_DISPLAY,
//   WAYLAND_DEBUG, QT_QPA_PLATFORM, XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP,
//   XDG_SESSION_DESKTOP, DESKTOP_SESSION, DBUS_SESSION_BUS_ADDRESS, USER,
//   LOGNAME, PWD (the working folder), and
//   XDG_RUNTIME_DIR where it names a folder of root's alone;
// - the language and the time zone: LANG, LANGUAGE, LC_ALL and the other
//   LC_ variables, TZ, where none of them names a file (a locale or a zone
//   read from elsewhere than the system's own, a "/" or a ".." in it);
// - HOME, and XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME and
//   XDG_CONFIG_HOME where they are absolute (the look has found them root's
//   alone; where one is relative, the look took the folder under the home,
//   and so do the libraries once it is gone);
// - PATH and XDG_DATA_DIRS, with only their folders that are absolute and
//   root's alone, and TMPDIR where it names such a folder;
// - TERM;
// - the desktop's scale, font and theme choices: QT_SCALE_FACTOR,
//   QT_SCREEN_SCALE_FACTORS, QT_AUTO_SCREEN_SCALE_FACTOR,
//   QT_ENABLE_HIGHDPI_SCALING, QT_SCALE_FACTOR_ROUNDING_POLICY, QT_FONT_DPI,
//   QT_QPA_PLATFORMTHEME, QT_STYLE_OVERRIDE, GDK_SCALE, GDK_DPI_SCALE,
//   GTK_THEME, XCURSOR_THEME, XCURSOR_SIZE;
// - the sanitizers' settings of a test build (ASAN_OPTIONS, LSAN_OPTIONS,
//   UBSAN_OPTIONS), which they read before main() and nothing else reads.
// Every other variable goes (for what root starts too): SESSION_MANAGER
// among them, as root's program needs no session manager. Of a name given
// more than once only the first copy stays, the one the program and its
// libraries look at, and an entry without "=" goes: what root keeps and
// hands the programs it starts holds each name once. The work is in
// proportion to the environment's size. Then root's session
// and look are settled (keepRootsSessionAlone(): the session bus, the
// platform, the theme variables), and what that takes away or changes is
// named too. Returns the one
// line to tell in the terminal where something went that would have
// changed what the program or its libraries do: each variable a library or
// the loader reads, by its own name (never by a prefix it shares), a name
// given more than once or without "=", and PATH's and XDG_DATA_DIRS's
// folders left out; saying of the loader's (LD_PRELOAD, GLIBC_TUNABLES...)
// that the loader acted on them before the program could leave them out.
// Else nothing (a shell's or a container's own variables go unnamed). For
// another user it changes nothing.
QString keepRootsEnvironment();

} // namespace hoardlin
