#!/usr/bin/env bash
# Builds the Debian packages zeziziv and zeziziv-service from a release build of the
# program and the service: scripts/package.sh [BUILD_DIR] (build-release by default).
# The .deb files land in BUILD_DIR; their paths are printed last.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${1:-build-release}
scripts/install-deps.sh

# Only the two programs are built: the packages hold nothing else, and the tests and
# benchmarks would take several minutes more. CMAKE_SKIP_INSTALL_ALL_DEPENDENCY keeps
# cpack from building everything before it installs.
# Debian's hardening flags (stack protector, fortified functions, read-only relocations
# bound at start); no -g, since the packaged programs are stripped anyway.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | sed 's/\(^\| \)-g\( \|$\)/\1/'; }
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DZEZIZIV_BENCHMARKS=OFF \
  -DZEZIZIV_SANITIZE= \
  -DZEZIZIV_SERVICE_CATALOGUE=/usr/share/zeziziv-service/catalogue.tsv >/dev/null
cmake --build "$build" -j "$(nproc)" --target zeziziv zeziziv-service

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
