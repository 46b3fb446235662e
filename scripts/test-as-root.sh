#!/usr/bin/env bash
# Runs the whole test suite as root, the cases only root can set up among
# them (files, folders and links of other users, mounts, devices), for a
# contributor whose clone is their own:
#
#   sudo bash scripts/test-as-root.sh
#
# The tree is copied (its tracked files and the new ones git does not ignore,
# as they are now, changes not yet committed included) into a folder of
# root's own under /var/tmp, built and tested there, and that folder is
# removed at the end, however the run ends. The tree itself is only read:
# nothing in it is made, changed or given to root. The tests run with root's
# own home, as the program run as root needs.
set -euo pipefail
tree="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $(id -u) -ne 0 ]]; then
  echo "scripts/test-as-root.sh: run it as root: sudo bash scripts/test-as-root.sh" >&2
  exit 1
fi
home="$(getent passwd 0 | cut -d: -f6)"
# /var/tmp, not TMPDIR: the copy must stand where no other user can move or
# swap it while root builds and runs it. A short name: one test puts a
# Wayland socket deep in the build tree, and a socket's path has at most 107
# bytes.
work="$(mktemp -d /var/tmp/hoardlin.XXXXXX)"
trap 'rm -rf -- "$work"' EXIT
# Other users may pass through the copy where they may pass through the tree
# (some cases give its folders to other users), and no further.
(( $(stat -c %#a -- "$tree") & 01 )) && chmod o+x "$work"
if git -c safe.directory='*' -C "$tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # A tracked file deleted in the tree is not copied (tar is told to pass
  # over what it cannot read, and says so).
  git -c safe.directory='*' -C "$tree" ls-files -z --cached --others --exclude-standard \
    | tar --create --file=- --null --no-recursion --ignore-failed-read -C "$tree" --files-from=- \
    | tar -C "$work" --no-same-owner -xf -
else
  # The archive's "." is the tree itself: the copy keeps its own mode.
  tar -C "$tree" --exclude='./build' --exclude='./build-*' -cf - . \
    | tar -C "$work" --no-same-owner --no-overwrite-dir -xf -
fi
echo "Testing a copy of $tree in $work (removed at the end)."
status=0
env -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
    -u XDG_DATA_DIRS -u XDG_CONFIG_DIRS HOME="$home" bash "$work/scripts/test.sh" || status=$?
# The log goes with the copy: name the skipped cases here.
log="$work/build/Testing/Temporary/LastTest.log"
[[ -f $log ]] && grep -a '^SKIP   : ' "$log" || true
exit "$status"
