#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs the test suite
# there. Not a set-up command: a check to run by hand before a release.
# The sound library keeps memory to the end that no one frees (the PulseAudio
# context that GStreamer's plugin makes when Qt asks for the audio devices):
# scripts/sanitize.supp names that leak, and only that, so that any leak of
# the program's own still fails. Leaks are traced in full (slower) so that
# the suppression sees where they come from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/refuse-another-users-tree.sh"
refuse_another_users_tree "$root" sanitize.sh
bash "$root/scripts/ensure-packages.sh"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$root/build-sanitize" --parallel "$(nproc)"
cd "$root/build-sanitize"
# The package and install checks build and inspect release artefacts, which
# a sanitized build is not.
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --parallel "$(nproc)" --exclude-regex '^(install_layout|install_layout_distribution|debian_package)$'
