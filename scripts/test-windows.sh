#!/usr/bin/env bash
# Cross-builds the Qt-free core, the form and their tests for Windows with
# mingw-w64 and runs them under Wine, headless, in a Wine prefix of their own. The serial
# port tests get COM42: a pseudo-terminal that sends back what it receives
# (build/tests/pty_loopback, from the native build).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/windows-build.sh build-win RelWithDebInfo core_tests window_tests lcdwall log_bench

. scripts/wine-prefix.sh
use_wine_prefix "$PWD/build-win/wineprefix"

# Wine's output goes to files: a Wine process left writing to our pipe
# would keep this script waiting.
run_under_wine() {  # log-name, extra pty_loopback options..., -- test options...
  local log="build-win/$1.log"; shift
  local status=0
  build/tests/pty_loopback --link "$WINEPREFIX/dosdevices/com42" --finally "wineserver -k" "$@" \
    </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    grep -E '^(\[|Note:)' "$log"   # GoogleTest's lines; Wine's own chatter stays in the log
  else
    cat "$log"
  fi
  return "$status"
}

export LCDWALL_LOOPBACK_COM=42
status=0
run_under_wine wine-tests -- wine build-win/tests/core_tests.exe --gtest_color=no \
  --gtest_filter=-SerialPortWinHangUp.* || status=$?
export LCDWALL_HANG_UP_TEXT="<hang up>"
run_under_wine wine-hang-up-tests --hang-up-on "$LCDWALL_HANG_UP_TEXT" -- \
  wine build-win/tests/core_tests.exe --gtest_color=no --gtest_filter=SerialPortWinHangUp.* || status=$?

# The released program is started too, when the release folder is there
# (scripts/windows-release.sh makes it).
if [ -f build-win/release/lcdwall/lcdwall.exe ]; then
  export LCDWALL_RELEASE_DIR="Z:$PWD/build-win/release/lcdwall"
fi
# The window's tests need a display: an Xvfb of their own, and a time-out
# so that a stuck Wine cannot stall the run.
run_under_wine wine-window-tests -- timeout -k 10 300 \
  xvfb-run -a -s "-screen 0 1280x800x24" wine build-win/tests/window_tests.exe --gtest_color=no \
  || status=$?

if [ "$status" -eq 0 ]; then
  echo "Windows core and window tests under Wine: passed"
else
  echo "Windows core and window tests under Wine: FAILED ($status)"
fi
exit "$status"
