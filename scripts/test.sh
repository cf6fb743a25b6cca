#!/usr/bin/env bash
# Builds everything and runs every test: the plain build (all tests, end-to-end included),
# the unit and threaded tests under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# threaded tests under ThreadSanitizer, then the Debian packages. Fails on the first failing
# test or sanitizer report.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan.supp"

build() {  # build <dir> <sanitizer>
  cmake -S . -B "$1" -G Ninja -DZEZIZIV_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j "$jobs"
}
run_tests() {  # run_tests <dir> <ctest label args...>
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 "$@"
}

echo "== plain build: every test"
build build ""
run_tests build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit and threaded tests"
build build-asan address
run_tests build-asan -L 'unit|threaded'

echo "== ThreadSanitizer: threaded tests"
build build-tsan thread
run_tests build-tsan -L threaded

echo "== Debian packages from a release build of the program and the service"
scripts/check-packages.sh build-release

if [ -x scripts/fuzz.sh ]; then
  echo "== short fuzzing of our own decoders"
  scripts/fuzz.sh
fi
echo "all tests passed"
