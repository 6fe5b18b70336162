#!/usr/bin/env bash
# The benchmarks, built in Release into build-bench/:
#  1. the emulator's decoder against the 960 bytes/s of a 9600-baud line;
#  2. the panel's start-up: exec to window mapped and RSS 1 s later, in
#     English and in Chinese, against a bare Qt window of the same size, on
#     an Xvfb of its own without a window manager;
#  3. the activity log: time per appended line, memory per line, and the
#     time until the last line is on the screen (Qt's offscreen platform);
#  4. a command's latency through each kind of line and through the
#     window's control server; lcdwall-gateway's time to READY=1, its
#     memory, and a control client's command through it; the schedule's
#     look at the clock over 256 entries and their next runs;
#  5. the web page in headless chromium against lcdwall-gateway and
#     lcdwall-sim on loopback (bench/web-bench.py): a tap's route to its
#     first byte at the emulator beside a control client's, a route to the
#     other browser's rows, the bytes of a first load and the time to the
#     first render; its figures also go to build-bench/web-bench.txt.
#
#   ./scripts/bench.sh [--rounds N] [--log-lines N] [decoder_bench options]
#   ./scripts/bench.sh --windows-log N [--windows-timeout S]
#   ./scripts/bench.sh --windows-startup [--rounds N] [--windows-timeout S]
#
# --rounds: start-up rounds (default 15); --log-lines: lines the log
# benchmark appends (default 1000000). Other options go to decoder_bench
# (for example --benchmark_filter=InReads).
#
# --windows-log N runs only the activity log benchmark of the native Windows
# window, with N lines: log_bench.exe, cross-built in Release into
# build-win-bench/, run under Wine in a prefix of its own
# (build-win-bench/wineprefix, so that the Windows tests' `wineserver -k`
# cannot end it) on an Xvfb of its own, stopped after S seconds (default
# 3600). Its progress lines show as it runs; its whole output is also in
# build-win-bench/log_bench.log. Wine's EDIT control takes milliseconds per
# append here, so 10000 lines take minutes.
#
# --windows-startup runs only the start-up benchmark of the native Windows
# window under Wine: lcdwall.exe and bare_window.exe (a bare native window of
# the same size, the floor), cross-built in Release into build-win-bench/ and
# laid out as the release has them (build-win-bench/release/lcdwall/ holds
# lcdwall.exe and UserLogo/default.jpg), started by startup_bench --wine
# (built natively into build-bench/) in the prefix build-win-bench/wineprefix
# on an Xvfb of its own, with one Wine server kept running throughout
# (`wineserver -p`, ended with `wineserver -k`), stopped after S seconds
# (default 3600). 15 rounds take some four minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=15
log_lines=1000000
windows_log=""
windows_startup=""
windows_timeout=3600
decoder_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --log-lines) log_lines="$2"; shift 2 ;;
    --windows-log) windows_log="$2"; shift 2 ;;
    --windows-startup) windows_startup=1; shift ;;
    --windows-timeout) windows_timeout="$2"; shift 2 ;;
    *) decoder_args+=("$1"); shift ;;
  esac
done

windows_log_bench() {  # lines, seconds
  bash scripts/windows-build.sh build-win-bench Release log_bench >/dev/null

  . scripts/wine-prefix.sh
  use_wine_prefix "$PWD/build-win-bench/wineprefix"

  echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) =="
  echo
  echo "== activity log of the Windows window, under $(wine --version 2>/dev/null) =="
  # Wine's output goes to a file, followed until the run ends: a Wine process
  # left writing to a pipe of ours would keep this script waiting.
  local log=build-win-bench/log_bench.log status=0
  : >"$log"
  timeout -k 10 "$2" xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine build-win-bench/log_bench.exe "$1" </dev/null >"$log" 2>&1 &
  local run=$!
  tail -n +1 -f --pid="$run" "$log" | grep --line-buffered -v '^X connection to .* broken' || true
  wait "$run" || status=$?
  wineserver -k 2>/dev/null || true
  [ "$status" -eq 124 ] && echo "log_bench.exe: stopped after $2 s"
  echo
  echo "== done (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
  return "$status"
}

# An X server of the benchmark's own: no window manager, no compositor, so
# that a window is mapped the moment its program asks. -displayfd picks a
# free display number and reports it once the server accepts clients; it
# is in $display afterwards.
work=$(mktemp -d)
xvfb_pid=""
wine_server=""
cleanup() {
  # Only this benchmark's own Wine prefix: other Wine work has its own.
  [ -n "$wine_server" ] && { WINEPREFIX="$wine_server" wineserver -k 2>/dev/null || true; }
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && { wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; exit 1; }
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  display=":$(head -n 1 "$work/display")"
}

windows_startup_bench() {  # rounds, seconds
  bash scripts/windows-build.sh build-win-bench Release lcdwall bare_window >/dev/null
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLCDWALL_BUILD_TESTS=OFF >/dev/null
  cmake --build build-bench -j"$(nproc)" --target startup_bench >/dev/null

  # The panel as released (scripts/windows-release.sh): stripped, in a
  # folder of its own with its logo; the floor stripped beside that folder.
  . scripts/windows-arch.sh
  windows_arch x64
  local release=build-win-bench/release
  rm -rf "$release"
  mkdir -p "$release/lcdwall/UserLogo"
  "$win_triplet-strip" -o "$release/lcdwall/lcdwall.exe" build-win-bench/lcdwall.exe
  cp assets/UserLogo/default.jpg "$release/lcdwall/UserLogo/default.jpg"
  "$win_triplet-strip" -o "$release/bare_window.exe" build-win-bench/bare_window.exe

  # A server that a run stopped before its end left behind would keep
  # use_wine_prefix waiting.
  WINEPREFIX="$PWD/build-win-bench/wineprefix" wineserver -k 2>/dev/null || true
  . scripts/wine-prefix.sh
  use_wine_prefix "$PWD/build-win-bench/wineprefix"
  start_xvfb
  # One server for the whole benchmark, so that no run pays for starting
  # it. Its output goes nowhere: it outlives this command.
  wine_server=$WINEPREFIX
  wineserver -p </dev/null >/dev/null 2>&1

  echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) =="
  echo
  echo "== start-up of the Windows window, under $(wine --version 2>/dev/null) (Xvfb $display) =="
  local status=0
  DISPLAY="$display" timeout -k 10 "$2" ./build-bench/startup_bench --wine --rounds "$1" \
    --panel "$release/lcdwall/lcdwall.exe" --floor "$release/bare_window.exe" || status=$?
  [ "$status" -eq 124 ] && echo "startup_bench: stopped after $2 s"
  echo
  echo "== done (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
  return "$status"
}

if [ -n "$windows_log" ]; then
  windows_log_bench "$windows_log" "$windows_timeout"
  exit $?
fi
if [ -n "$windows_startup" ]; then
  bash scripts/install-deps.sh
  windows_startup_bench "$rounds" "$windows_timeout"
  exit $?
fi

bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLCDWALL_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" \
  --target decoder_bench lcdwall bare_window startup_bench log_bench settings_bench network_bench \
  lcdwall-gateway gateway_bench lcdwall-sim schedule_bench >/dev/null

echo "== machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) =="
echo
echo "== decoder =="
./build-bench/decoder_bench "${decoder_args[@]}"

# Qt wants a private runtime folder; without one it warns on every start.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
fi
start_xvfb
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
echo "== a command's latency through each kind of line (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
./build-bench/network_bench 300
echo
echo "== the gateway with no window (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
./build-bench/gateway_bench 300 20
echo
echo "== the schedule on the gateway's thread (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
./build-bench/schedule_bench
echo
echo "== the web page in headless chromium (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
# It bounds itself (under 5 minutes, everything it started ended); the
# timeout is for a run that hangs all the same. 77: chromium or selenium
# missing, said on its line.
web_status=0
timeout -k 30 300 /usr/bin/python3 bench/web-bench.py build-bench/lcdwall-gateway build-bench/lcdwall-sim \
  --out build-bench/web-bench.txt || web_status=$?
[ "$web_status" -eq 0 ] || [ "$web_status" -eq 77 ] || exit "$web_status"
echo
echo "== done (load average $(cut -d' ' -f1-3 /proc/loadavg)) =="
