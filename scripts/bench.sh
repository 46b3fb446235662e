#!/usr/bin/env bash
# Builds and runs the benchmarks (never part of the test run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" bench.sh
bash "$root/scripts/build.sh" --target hoardlin_bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$root/build/bin/hoardlin_bench" "$@"
