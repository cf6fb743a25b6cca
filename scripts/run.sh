#!/usr/bin/env bash
# Builds the program, starts the stand-in search service on loopback in the background,
# runs the program, and stops the service when the program exits.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target zeziziv zeziziv-service

# The program needs a screen; say so before anything starts in the background.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the program has no screen." >&2
  echo "run: run it on a virtual screen instead: xvfb-run -a -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
  exit 1
fi

port=38765
service_pid=""
cleanup() { [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -x build/service/zeziziv-service ]; then
  build/service/zeziziv-service --port "$port" &
  service_pid=$!
  # Start the program only once the service listens (or has given up, say on a busy port).
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$service_pid" 2>/dev/null || { echo "run: the search service did not start" >&2; service_pid=""; break; }
    sleep 0.1
  done
else
  echo "run: the stand-in search service is not built yet" >&2
fi
# The service is stopped by the trap when the program exits; the program's exit code is ours.
status=0
build/app/zeziziv || status=$?
exit "$status"
