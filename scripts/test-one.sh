#!/usr/bin/env bash
# Builds one test program and runs it as CTest runs it (the same command,
# umask, environment, screen and folders, in the same working folder), with
# QtTest's arguments after its name, for example one case, or one row:
#
#   bash scripts/test-one.sh tst_startup aStartSaysAtMostALine
#   bash scripts/test-one.sh tst_startup 'aStartSaysAtMostALine:no locale'
#   bash scripts/test-one.sh tst_startup -functions
#
# What CTest would give the program is read from CTest itself
# (ctest --show-only=json-v1), so it is never copied by hand.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" test-one.sh
if (($# < 1)); then
  echo "usage: $0 TEST-PROGRAM [QTTEST-ARGUMENTS...]   (ctest --test-dir build -N lists them)" >&2
  exit 2
fi
name="$1"
shift
bash "$root/scripts/build.sh" --target "$name"

work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT
ctest --test-dir "$root/build" --show-only=json-v1 >"$work/tests.json"
# One line for each thing CTest would do: "cd FOLDER", "env NAME=VALUE",
# "arg WORD" for the command's words in order; nothing where there is no
# such test.
cmake -DLISTING="$work/tests.json" -DNAME="$name" -DOUT="$work/run" -P "$root/scripts/test-one.cmake"
folder=
environment=()
command=()
while IFS= read -r line; do
  case $line in
    "cd "*) folder="${line#cd }" ;;
    "env "*) environment+=("${line#env }") ;;
    "arg "*) command+=("${line#arg }") ;;
  esac
done <"$work/run"
if ((${#command[@]} == 0)); then
  echo "$0: CTest has no test named $name (ctest --test-dir build -N lists them)" >&2
  exit 2
fi
cd "${folder:-$root/build}"
rm -rf -- "$work"
trap - EXIT
exec env ${environment[@]+"${environment[@]}"} "${command[@]}" "$@"
