#!/usr/bin/env bash
# Builds the program, starts the stand-in search service on loopback in the background,
# runs the program, and stops the service when the program exits.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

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
if [ ! -x build/app/zeziziv ]; then
  echo "run: the program's window is not built yet; only the search core and the service exist." >&2
  [ -n "$service_pid" ] && { echo "run: the service listens on http://127.0.0.1:$port (Ctrl+C stops it)" >&2; wait "$service_pid"; }
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display. Run it under a virtual one: xvfb-run -a -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
  exit 1
fi
build/app/zeziziv
