#!/usr/bin/env bash
# lcdwall.exe, the Win32 window, under Wine serving the web page to a Linux
# browser on loopback: a copy of the release's program and logo with a
# lcdwall.ini of its own ([Web] on a free port, the log file on), the emulator
# on COM44, the window on an Xvfb of this test's own, its port opened as an
# operator does (the port list, then Open, by keyboard through xdotool), and
# a headless chromium that taps output 12 and input 3: the emulator gets
# 33 56 31 32 2E ("3V12.").
#   web-window-test.sh RELEASE-FOLDER      (the folder holding lcdwall.exe)
# Run by scripts/test-windows.sh, in its Wine prefix (WINEPREFIX set), under
# a time-out of 180 s for the whole; each wait here is at most 20 s. Exits 0
# on a pass, 1 on a failure (with the logs), 77 when chromium, chromedriver or
# python3-selenium are missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$1
: "${WINEPREFIX:?run by scripts/test-windows.sh, in a Wine prefix}"
for program in chromium chromedriver; do
  command -v "$program" >/dev/null || { echo "SKIPPED: $program is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import selenium' 2>/dev/null || { echo "SKIPPED: python3-selenium is not installed"; exit 77; }

work=$(mktemp -d)
sim_pid="" xvfb_pid="" window_pid=""
# At the end: the Wine server and with it the window, then the window's
# time-out, the emulator (which takes its link away on SIGTERM) and the Xvfb,
# each reaped without the shell's note.
stop() {
  if [ -n "$1" ]; then { kill "$1"; wait "$1"; } 2>/dev/null || true; fi
}
trap 'wineserver -k 2>/dev/null || true; stop "$window_pid"; stop "$sim_pid"; stop "$xvfb_pid"; rm -rf "$work"' EXIT
# The time-out's SIGTERM (or Ctrl+C) ends the test through that cleanup too.
trap 'exit 1' TERM INT
fail() {
  echo "web-window-test: FAILED: $*"
  local log
  for log in "$work/window.log" "$work/lcdwall"/logs/*.log "$work/sim.log"; do
    [ -f "$log" ] && { echo "---- ${log#"$work/"} ----"; cat "$log"; }
  done
  exit 1
}
# Until the command succeeds, every 0.1 s for at most 20 s.
wait_for() {  # what, command...
  local what=$1; shift
  for _ in $(seq 200); do "$@" && return 0; sleep 0.1; done
  fail "timed out after 20 s waiting for $what"
}

mkdir -p "$work/lcdwall/UserLogo"
cp "$release/lcdwall.exe" "$work/lcdwall/"
cp "$release/UserLogo/default.jpg" "$work/lcdwall/UserLogo/"
read -r web_port < <(python3 scripts/free-ports.py 1)
printf '[Web]\r\nListen=127.0.0.1:%s\r\n[Log]\r\nFolder=logs\r\n' "$web_port" >"$work/lcdwall/lcdwall.ini"

build/lcdwall-sim --json --link 44 --ports "$WINEPREFIX/dosdevices" </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
wait_for "the emulator linked as COM44" grep -q '"listening"' "$work/sim.log"

# The window lists the ports of HKLM\Hardware\DeviceMap\SerialComm, where
# Wine puts only those it found itself: COM44 is added as a driver adds its
# port. The key is volatile, so the Wine server is kept running (for 20 s
# after its last program, when the end's wineserver -k does not come first),
# the window's start included.
wineserver -p20 2>/dev/null || true
timeout 20 wine reg add 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' /v '\Device\LcdWallEmulator' /t REG_SZ /d COM44 /f \
  >/dev/null 2>&1 || fail "COM44 could not be added to the ports' key"
ports=$(timeout 20 wine reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' 2>/dev/null | grep -c REG_SZ || true)

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "Xvfb" test -s "$work/display"
read -r display <"$work/display"
export DISPLAY=":$display"
timeout -k 5 150 wine "$work/lcdwall/lcdwall.exe" </dev/null >"$work/window.log" 2>&1 &
window_pid=$!
# Shown only once its listeners are started: the page is served from then on.
read -r window < <(timeout 20 xdotool search --sync --onlyvisible --name '^LCD Wall Control$' 2>/dev/null) ||
  fail "the window was not shown within 20 s"

# The operator's way: Tab to the port list, Down to its last entry (COM44,
# the highest number; Down stays on the last), Tab to Open, Space. The page's
# server then says which port is open.
timeout 20 xdotool windowfocus --sync "$window" || fail "the window could not be focused"
keys=(Tab)
for _ in $(seq "$ports"); do keys+=(Down); done
keys+=(Tab space)
timeout 20 xdotool key --delay 50 "${keys[@]}" || fail "xdotool could not press the keys"

status=0
# In the foreground of the test's process group, so that the time-out that
# ends the test ends it too (it quits its browser then).
timeout --foreground -k 5 80 /usr/bin/python3 tests/wine/web-window-test.py "http://127.0.0.1:$web_port" \
  "$work/sim.log" COM44 || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || fail "the browser's part ended with $status"
echo "web-window-test: the window under Wine served the page, and its route reached the emulator: passed"
