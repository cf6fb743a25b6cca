#!/usr/bin/env bash
# Loopback load on the stand-in search service with wrk: requests per second for a first
# result page (the whole catalogue's first 20 entries, and a keyword search), against a
# baseline measured in the same run, the placeholder thumbnail, which needs no page made.
#
# The three are measured in turn, round after round, and each figure is the median of
# its rounds, so that load from elsewhere on the machine hits them alike.
#
#   bench/service/wrk.sh [build-dir] [seconds-per-run] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
seconds=${2:-3}
rounds=${3:-5}
cd "$top"
command -v wrk >/dev/null || { echo "wrk.sh: wrk is not installed (scripts/install-deps.sh)" >&2; exit 1; }
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target zeziziv-service >/dev/null

log=$(mktemp)
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -f "$log"
}
trap cleanup EXIT
"$build/service/zeziziv-service" --port 0 2>"$log" &
service_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$log")
  [ -n "$port" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "wrk.sh: the service did not start" >&2; cat "$log" >&2; exit 1; }
base="http://127.0.0.1:$port"

# "requests/s bytes" of one wrk run; the reply size comes from the service's log line.
run() {
  local rate
  rate=$(wrk -t 2 -c 8 -d "${seconds}s" "$base$1" | awk '/^Requests\/sec:/ { print $2 }')
  echo "$rate $(tail -n 1 "$log" | awk '{ print $(NF-1) }')"
}
report() {  # report <label> <rate> <bytes> [baseline-rate]
  if [ $# -eq 4 ]; then
    awk -v l="$1" -v r="$2" -v b="$3" -v base="$4" 'BEGIN { printf "%-30s %7d bytes %10.0f req/s  ratio %.2f\n", l, b, r, r / base }'
  else
    awk -v l="$1" -v r="$2" -v b="$3" 'BEGIN { printf "%-30s %7d bytes %10.0f req/s\n", l, b, r }'
  fi
}

baseline_path=/thumb/nopic.png
all_path="/v?keyword="
keyword_path="/v?keyword=%63%61%74"  # "cat", as the program encodes it
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
baseline_rates=() all_rates=() keyword_rates=()
for _ in $(seq "$rounds"); do
  read -r rate baseline_bytes < <(run "$baseline_path"); baseline_rates+=("$rate")
  read -r rate all_bytes < <(run "$all_path"); all_rates+=("$rate")
  read -r rate keyword_bytes < <(run "$keyword_path"); keyword_rates+=("$rate")
done
baseline=$(printf '%s\n' "${baseline_rates[@]}" | median)
all=$(printf '%s\n' "${all_rates[@]}" | median)
keyword=$(printf '%s\n' "${keyword_rates[@]}" | median)
echo "median of $rounds rounds of ${seconds}s, wrk -t 2 -c 8"
report "baseline: placeholder image" "$baseline" "$baseline_bytes"
report "first page, empty keyword" "$all" "$all_bytes" "$baseline"
report "first page, keyword \"cat\"" "$keyword" "$keyword_bytes" "$baseline"
