#!/usr/bin/env bash
# Makes the Debian package: a release build in build/release/ with Debian's
# build flags (hardening included), then
# build/package/hoardlin_<version>_<arch>.deb through CPack.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" package.sh
bash "$root/scripts/ensure-packages.sh"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cd "$root"
release="$root/build/release"
# Only the program is built (with the compressed documents it brings; no
# tests), and the install step builds nothing more.
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$release" --parallel "$(nproc)" --target hoardlin
cd "$release"
cpack -G DEB -B "$root/build/package"
