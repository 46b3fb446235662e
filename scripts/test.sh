#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest, then tells
# how many test cases were skipped and why.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" test.sh
bash "$root/scripts/ensure-packages.sh"
bash "$root/scripts/build.sh"
cd "$root/build"
status=0
ctest --output-on-failure --parallel "$(nproc)" || status=$?

# CTest keeps every test's whole output in its log, passed tests' too; a
# QtTest case that skips says so there in one line: "SKIP   : Class::case(row) reason".
log=Testing/Temporary/LastTest.log
if [ -f "$log" ]; then
    skips="$(grep -a '^SKIP   : ' "$log" || true)"
    if [ -z "$skips" ]; then
        echo "No test case was skipped."
    else
        count="$(printf '%s\n' "$skips" | wc -l)"
        echo
        echo "$count test cases were skipped (how many skipped for each reason, then the reason):"
        # In the C locale: byte order and plain ASCII ranges, so that the
        # summary reads the same in every language the machine is set to.
        printf '%s\n' "$skips" \
            | LC_ALL=C sed -E 's/^SKIP   : [A-Za-z0-9_]+::[A-Za-z0-9_]+(\([^)]*\))? //' \
            | LC_ALL=C sort | LC_ALL=C uniq -c | LC_ALL=C sort -rn
        echo "Each case is named in $root/build/$log (grep '^SKIP' there)."
    fi
fi
exit "$status"
