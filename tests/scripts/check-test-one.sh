#!/usr/bin/env bash
# scripts/test-one.sh runs one test program as CTest would: the command CTest
# has for it, with the arguments given after its name passed on word for
# word, in CTest's working folder, with CTest's environment for it added to
# the caller's, after building that program alone. The tree holds the script
# beside a stand-in build.sh and a build folder whose one test is a probe
# that tells what it was given, so nothing is built.
set -uo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/build" "$work/there"
cp "$source_dir/scripts/test-one.sh" "$source_dir/scripts/test-one.cmake" \
  "$source_dir/scripts/refuse-another-users-tree.sh" "$tree/scripts/"
printf '#!/usr/bin/env bash\necho "$*" >"%s/built"\n' "$work" >"$tree/scripts/build.sh"
cat >"$work/probe" <<'PROBE'
#!/bin/sh
echo "umask $(umask)"
echo "folder $(pwd)"
echo "A=$A"
echo "B=$B"
echo "CALLER=$CALLER"
for word in "$@"; do echo "word $word"; done
exit 3
PROBE
chmod 755 "$work/probe"
cat >"$tree/build/CTestTestfile.cmake" <<TESTS
add_test(tst_other "$work/probe" "other")
add_test(tst_probe "sh" "-c" "umask 027 && exec \\"\$0\\" \\"\$@\\"" "$work/probe")
set_tests_properties(tst_probe PROPERTIES ENVIRONMENT "A=one;B=two words=2" WORKING_DIRECTORY "$work/there")
TESTS

failures=0
fail() {
  echo "FAIL   : $*"
  failures=$((failures + 1))
}
status=0
output="$(cd "$work" && umask 022 && CALLER=kept B=replaced bash "$tree/scripts/test-one.sh" tst_probe \
  'aCase:a row' -o '-,txt' 2>&1)" || status=$?
expected="umask 0027
folder $work/there
A=one
B=two words=2
CALLER=kept
word aCase:a row
word -o
word -,txt"
[[ $status -eq 3 ]] || fail "ended with status $status, not the test program's 3"
[[ $output == "$expected" ]] || fail "the test program was run otherwise: $(diff <(echo "$expected") <(echo "$output") | tr '\n' ';')"
[[ "$(cat "$work/built" 2>/dev/null)" == "--target tst_probe" ]] || fail "did not build the test program alone"

status=0
output="$(cd "$work" && bash "$tree/scripts/test-one.sh" tst_none 2>&1)" || status=$?
[[ $status -eq 2 && $output == *"CTest has no test named tst_none"* ]] || fail "a name CTest does not know: status $status, $output"
exit $((failures > 0))
