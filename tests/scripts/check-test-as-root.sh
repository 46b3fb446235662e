#!/usr/bin/env bash
# sudo bash scripts/test-as-root.sh in a clone another user owns: the suite
# runs as root, with root's own home, in a copy of root's own holding the
# tree as it is now (tracked files with their changes, new files git does not
# ignore; no ignored file, no build/), the copy is gone afterwards, the run's
# status and skipped cases are passed on, and the tree is exactly as it was.
# The copy's scripts/test.sh is a stand-in that notes what it finds, so
# nothing is built. Prints QtTest's line for a skipped case when not run as
# root, and ends with 77, which CTest counts as skipped.
set -uo pipefail
source_dir="$1"
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP   : scripts::testAsRootInAnotherUsersTree giving a tree to another user needs root"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/scripts"
cp "$source_dir/scripts/test-as-root.sh" "$tree/scripts/"
cat >"$tree/scripts/test.sh" <<'STANDIN'
#!/usr/bin/env bash
root="$(cd "$(dirname "$0")/.." && pwd)"
{
  echo "uid $(id -u)"
  echo "home $HOME"
  echo "root $root"
  echo "owner $(stat -c %u "$root") mode $(stat -c %a "$root")"
  (cd "$root" && find . -type f | LC_ALL=C sort)
  cat "$root/changed.txt"
} >"$RECORD"
mkdir -p "$root/build/Testing/Temporary"
echo "SKIP   : tst_example::aCase(a row) a reason" >"$root/build/Testing/Temporary/LastTest.log"
exit 3
STANDIN
printf 'tracked\n' >"$tree/tracked.txt"
printf 'as committed\n' >"$tree/changed.txt"
printf 'to be deleted\n' >"$tree/deleted.txt"
printf '/build/\n/ignored.txt\n' >"$tree/.gitignore"
expected="./.gitignore ./changed.txt ./new.txt ./scripts/test-as-root.sh ./scripts/test.sh ./tracked.txt"
if command -v git >/dev/null; then
  git -C "$tree" init -q
  git -C "$tree" add -A
  git -C "$tree" -c user.name=t -c user.email=t@t commit -qm fixture
  rm "$tree/deleted.txt"
else
  # Without git the whole tree is copied but build/.
  rm "$tree/deleted.txt"
  expected="./.gitignore ./changed.txt ./ignored.txt ./new.txt ./scripts/test-as-root.sh ./scripts/test.sh ./tracked.txt"
fi
printf 'changed, not committed\n' >"$tree/changed.txt"
printf 'new\n' >"$tree/new.txt"
printf 'ignored\n' >"$tree/ignored.txt"
mkdir -p "$tree/build" && printf 'built\n' >"$tree/build/old.o"
chown -R 65534:65534 "$tree"
chmod 755 "$tree"
listing() { (cd "$tree" && find . -printf '%p %u %g %m %s %T@\n' | sort); }
before="$(listing)"

failures=0
fail() {
  echo "FAIL   : $*"
  failures=$((failures + 1))
}
status=0
output="$(cd "$work" && RECORD="$work/record" HOME=/nonexistent-home XDG_DATA_HOME="$tree" timeout 120 \
  bash "$tree/scripts/test-as-root.sh" 2>&1)" || status=$?
[[ $status -eq 3 ]] || fail "ended with status $status, not the suite's 3"
[[ $output == *"SKIP   : tst_example::aCase(a row) a reason"* ]] || fail "did not name the skipped cases"
if [[ -f $work/record ]]; then
  mapfile -t record <"$work/record"
  [[ ${record[0]} == "uid 0" ]] || fail "the suite ran as ${record[0]}"
  [[ ${record[1]} == "home $(getent passwd 0 | cut -d: -f6)" ]] || fail "the suite ran with ${record[1]}"
  copy="${record[2]#root }"
  [[ $copy != "$tree"* ]] || fail "the suite ran in the tree itself"
  # Others may pass through the copy, as through the tree, and do no more.
  [[ ${record[3]} == "owner 0 mode 701" ]] || fail "the copy is not root's alone: ${record[3]}"
  files="$(sed -n '5,$p' "$work/record" | grep '^\./' | tr '\n' ' ')"
  [[ $files == "$expected " ]] || fail "the copy held: $files"
  [[ ${record[-1]} == "changed, not committed" ]] || fail "the copy held the committed text, not the tree's"
  [[ ! -e $copy ]] || fail "the copy $copy is still there"
else
  fail "the suite did not run"
fi
[[ "$(listing)" == "$before" ]] || fail "changed the tree: $(diff <(echo "$before") <(listing) | tr '\n' ';')"
# Set off from the start of the line: CTest's log keeps this output, and a
# line of it that began "SKIP   : " would be counted as a skipped case.
[[ $failures -eq 0 ]] || printf '%s\n' "$output" | sed 's/^/  | /'
exit $((failures > 0))
