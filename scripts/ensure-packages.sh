#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only those that are missing.
# tzdata: the launch-counter tests run in a zone with daylight saving.
# dpkg-dev, file: CPack's Debian package (dpkg-shlibdeps, dpkg-buildflags);
# desktop-file-utils, appstream: the package test validates its menu entry and
# AppStream file.
set -euo pipefail
packages=(cmake g++ ninja-build fonts-dejavu-core fonts-dejavu-extra qt6-base-dev qt6-multimedia-dev
          gstreamer1.0-plugins-base gstreamer1.0-plugins-good tzdata
          dpkg-dev file desktop-file-utils appstream)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
