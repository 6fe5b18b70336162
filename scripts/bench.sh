#!/usr/bin/env bash
# The benchmarks, built in Release into build-bench/:
#  1. the emulator's decoder against the 960 bytes/s of a 9600-baud line;
#  2. the panel's start-up: exec to window mapped and RSS 1 s later, in
#     English and in Chinese, against a bare Qt window of the same size, on
#     an Xvfb of its own without a window manager;
#  3. the activity log: time per appended line, memory per line, and the
#     time until the last line is on the screen (Qt's offscreen platform).
#
#   ./scripts/bench.sh [--rounds N] [--log-lines N] [decoder_bench options]
#
# --rounds: start-up rounds (default 15); --log-lines: lines the log
# benchmark appends (default 1000000). Other options go to decoder_bench
# (for example --benchmark_filter=InReads).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=15
log_lines=1000000
decoder_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --log-lines) log_lines="$2"; shift 2 ;;
    *) decoder_args+=("$1"); shift ;;
  esac
done

bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLCDWALL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" \
  --target decoder_bench lcdwall bare_window startup_bench log_bench settings_bench >/dev/null

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) =="
echo
echo "== decoder =="
./build-bench/decoder_bench "${decoder_args[@]}"

# An X server of the benchmark's own: no window manager, no compositor, so
# that a window is mapped the moment its program asks. -displayfd picks a
# free display number and reports it once the server accepts clients.
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Qt wants a private runtime folder; without one it warns on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"

echo
echo "== start-up (Xvfb $display, load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
DISPLAY="$display" ./build-bench/startup_bench --rounds "$rounds"

echo
echo "== activity log (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
./build-bench/log_bench "$log_lines"
echo
echo "== settings file (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
./build-bench/settings_bench 50
echo
echo "== done (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
