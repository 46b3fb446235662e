#!/usr/bin/env bash
# Root in a tree another user owns: each script that builds or runs in the
# tree stops at once, with status 1 and a message that says what to do
# instead, and leaves the tree exactly as it was (nothing of root's in it).
# The scripts are copied into a tree of the user nobody's; every tool they
# would start is a stand-in that only notes it was started, so a script that
# went on would be seen, without building or installing anything.
# Prints QtTest's line for a skipped case when not run as root, and ends
# with 77, which CTest counts as skipped.
set -uo pipefail
source_dir="$1"
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP   : scripts::rootInAnotherUsersTree giving a tree to another user needs root"
  exit 77
fi
owner=65534
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/scripts" "$work/bin"
cp "$source_dir"/scripts/*.sh "$tree/scripts/"
for tool in cmake ctest apt-get dpkg-query sudo ninja cpack dpkg-buildflags; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/started"\n' "$tool" "$work" >"$work/bin/$tool"
  chmod 755 "$work/bin/$tool"
done
chown -R "$owner:$owner" "$tree"
before="$(cd "$tree" && find . -printf '%p %u %g %m %s\n' | sort)"

failures=0
fail() {
  echo "FAIL   : $script: $*"
  failures=$((failures + 1))
}
user="$(getent passwd "$owner" | cut -d: -f1 || true)"
for script in build.sh test.sh test-one.sh run.sh bench.sh package.sh sanitize.sh; do
  status=0
  failed_before=$failures
  output="$(cd "$work" && PATH="$work/bin:$PATH" timeout 60 bash "$tree/scripts/$script" 2>&1)" || status=$?
  [[ $status -eq 1 ]] || fail "ended with status $status, not 1"
  [[ $output == *"scripts/$script: $tree belongs to the user ${user:-with id $owner}"* ]] || fail "did not name the tree's owner"
  [[ $output == *"Nothing was done."* ]] || fail "did not say that nothing was done"
  [[ $output == *"bash scripts/$script"* ]] || fail "did not say to run it as that user"
  [[ $output == *"sudo bash scripts/test-as-root.sh"* ]] || fail "did not name the way to run the tests as root"
  if [[ -e $work/started ]]; then
    fail "went on to start: $(tr '\n' ';' <"$work/started")"
    rm -f "$work/started"
  fi
  after="$(cd "$tree" && find . -printf '%p %u %g %m %s\n' | sort)"
  [[ $after == "$before" ]] || fail "changed the tree: $(diff <(echo "$before") <(echo "$after") | tr '\n' ';')"
  if [[ $failures -eq $failed_before ]]; then
    echo "PASS   : $script"
  else
    echo "$output"
  fi
done
# The same scripts in a tree of root's own go on (here, to the stand-ins).
chown -R 0:0 "$tree"
script=build.sh
(cd "$work" && PATH="$work/bin:$PATH" timeout 60 bash "$tree/scripts/build.sh" >/dev/null 2>&1) || true
grep -q '^cmake ' "$work/started" 2>/dev/null || fail "in a tree of root's own, stopped before building"
exit $((failures > 0))
