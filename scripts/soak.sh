#!/usr/bin/env bash
# Soak run of the search flow (not a test): 1 000 overlapping searches against a server that
# delays each page at random, then 10 000 searches in a row, in the program's main window on
# the headless display. Prints resident and peak memory, threads and thread-table entries as
# it goes, and fails when memory does not level off over the searches in a row.
#   scripts/soak.sh [OVERLAPPING [IN_A_ROW [MAX_DELAY_MS]]]
# BUILD_DIR chooses the build directory (default build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target soak_driver
"$build/bench/app/soak_driver" "${1:-1000}" "${2:-10000}" "${3:-100}"
