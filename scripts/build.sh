#!/usr/bin/env bash
# Configures and builds into build/ (the targets given, or the default ones).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" build.sh
bash "$root/scripts/ensure-packages.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --parallel "$(nproc)" "$@"
