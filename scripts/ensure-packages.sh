#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing,
# on Debian 12 and 13 alike (as root, or through sudo); with --gtk-theme,
# also Qt's GTK platform theme (see "gtk_theme" below), which nothing else
# installs.
# tzdata: the launch-counter tests run in a zone with daylight saving.
# dpkg-dev, file: CPack's Debian package (dpkg-shlibdeps, dpkg-buildflags);
# desktop-file-utils, appstream: the package test validates its menu entry and
# AppStream file.
# qt6-wayland: Qt's Wayland plugin, so that the program also starts in a
# Wayland session with no X server (the package recommends it too);
# weston: the compositor the test of such a start runs the program under,
# headless.
# xvfb, x11-utils, dbus-daemon, dbus-bin, at-spi2-core: the tests of root's
# start on an X server and a session bus of its own and on another user's
# display (Xvfb, xwininfo, xprop, dbus-send, the accessibility bus
# launcher); without them those cases skip.
# xdotool, python3-pyatspi: the test of a key held on a real X server while
# an accessibility client listens to the keyboard (holds the key, listens
# through the accessibility bus); without them it skips.
# libxcb1-dev, libxcb-res0-dev, libdbus-1-dev, pkgconf: root's start asks
# the X server who its clients are (X-Resource) and root's session bus for
# its accessibility bus, through the libraries Qt itself uses.
# locales: the locales' sources, from which .ci/run makes the German locale
# its second run of the suite is in (localedef).
# The GStreamer plugins only where Qt has its GStreamer media back end, which
# the program then plays through (Debian 12); Debian 13's Qt plays through
# FFmpeg, which comes with Qt Multimedia.
set -euo pipefail
packages=(cmake g++ ninja-build fonts-dejavu-core fonts-dejavu-extra qt6-base-dev qt6-multimedia-dev tzdata
          dpkg-dev file desktop-file-utils appstream qt6-wayland weston locales xvfb x11-utils dbus-daemon
          dbus-bin at-spi2-core xdotool python3-pyatspi libxcb1-dev libxcb-res0-dev libdbus-1-dev pkgconf)
gstreamer=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good)
# gtk_theme: qt6-gtk-platformtheme, Qt's GTK platform theme (it brings GTK
# 3), which the test of the program's one entry on the accessibility bus
# starts it with (the case skips where it is missing). Installed only when
# asked for (CI asks, in .ci/run): once it is there, GNOME, Xfce, MATE and
# Cinnamon give GTK's look to every Qt 6 program. Taken away with
# `sudo apt-get remove qt6-gtk-platformtheme` (then `sudo apt-get
# autoremove` for GTK 3, where nothing else needs it).
gtk_theme=(qt6-gtk-platformtheme)

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
updated=
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ -z $updated ]]; then
    "${sudo_cmd[@]}" apt-get update
    updated=yes
  fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
if [[ ${1:-} == --gtk-theme ]]; then
  install_missing "${gtk_theme[@]}"
fi
if dpkg-query -L libqt6multimedia6 2>/dev/null | grep -q '/multimedia/libgstreamermediaplugin\.so$'; then
  install_missing "${gstreamer[@]}"
fi
