#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" run.sh
bash "$root/scripts/build.sh" --target hoardlin
exec "$root/build/bin/hoardlin"
