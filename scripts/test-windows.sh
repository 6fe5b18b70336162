#!/usr/bin/env bash
# Cross-builds the Qt-free core, the form and their tests for Windows with
# mingw-w64 and runs them under Wine, headless, in a Wine prefix of their
# own. The serial port tests get COM42: a pseudo-terminal that sends back
# what it receives (build/tests/pty_loopback, from the native build); the
# network port tests reach the same line through ser2net.
#   bash scripts/test-windows.sh [x64] [x86]   (x64 when none is named)
# The 32-bit build's tests need Wine's 32-bit side (Debian's wine32:i386)
# and a kernel that runs 32-bit programs, which the machines this project's
# CI runs on do not have: there the 32-bit build is made but not run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-arch.sh
archs=(x64)
[ $# -gt 0 ] && archs=("$@")
for arch in "${archs[@]}"; do
  windows_arch "$arch"
  bash scripts/windows-build.sh --arch "$arch" "$win_folder" RelWithDebInfo core_tests window_tests lcdwall log_bench \
    service_paramchange
done

. scripts/wine-prefix.sh
use_wine_prefix "$PWD/build-win/wineprefix"

# Wine's output goes to files: a Wine process left writing to our pipe
# would keep this script waiting.
run_under_wine() {  # log-name, extra pty_loopback options..., -- test options...
  local log="$win_folder/$1.log"; shift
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
# A serial device server on the same loopback line, for the network ports:
# Debian's ser2net on 127.0.0.1, raw TCP and RFC 2217, under a time-out. The
# port after the RFC 2217 one stays free (nothing listening: refused).
read -r raw_port rfc_port _ < <(python3 scripts/free-ports.py 3)
cat >build-win/ser2net.yaml <<END
connection: &raw
    accepter: tcp,127.0.0.1,$raw_port
    connector: serialdev,$WINEPREFIX/dosdevices/com42,9600n81,local
connection: &rfc2217
    accepter: telnet(rfc2217),tcp,127.0.0.1,$rfc_port
    connector: serialdev,$WINEPREFIX/dosdevices/com42,19200e71,local
END
timeout -k 5 1800 /usr/sbin/ser2net -n -u -c build-win/ser2net.yaml -P "$PWD/build-win/ser2net.pid" \
  >build-win/ser2net.log 2>&1 &
ser2net_pid=$!
trap 'kill $ser2net_pid 2>/dev/null || true' EXIT

# The window at the display scales operators run: the prefix's DPI set to
# 120, 144 and 192 in turn (as Windows' 125 %, 150 % and 200 %), then back.
set_dpi() {
  for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  done
  wineserver -w
}

status=0
for arch in "${archs[@]}"; do
  windows_arch "$arch"
  echo "== Windows $arch =="
  export LCDWALL_NETWORK_RAW="tcp://127.0.0.1:$raw_port"
  export LCDWALL_NETWORK_RFC2217="rfc2217://127.0.0.1:$rfc_port"
  run_under_wine wine-tests -- wine "$win_folder/tests/core_tests.exe" --gtest_color=no \
    --gtest_filter=-SerialPortWinHangUp.* || status=$?
  unset LCDWALL_NETWORK_RAW LCDWALL_NETWORK_RFC2217
  # The schedule's cases on the system's time zone, in each zone Wine takes
  # from the host's TZ (it matches the host's rules to one of Windows'
  # zones; it has none of Lord Howe's). The table of clock changes must have
  # run, not been skipped, in each.
  for zone in Europe/Berlin America/New_York Asia/Shanghai; do
    zone_log="wine-zone-${zone//\//-}"
    TZ=$zone run_under_wine "$zone_log" -- wine "$win_folder/tests/core_tests.exe" --gtest_color=no \
      --gtest_filter='CivilTime.*:Scheduler.*' || status=$?
    if ! grep -q '^\[       OK \] CivilTime.FirstInstantAtAtEveryKindOfChange' "$win_folder/$zone_log.log"; then
      echo "test-windows: Wine did not take the zone $zone from TZ"
      status=1
    fi
  done
  export LCDWALL_HANG_UP_TEXT="<hang up>"
  run_under_wine wine-hang-up-tests --hang-up-on "$LCDWALL_HANG_UP_TEXT" -- \
    wine "$win_folder/tests/core_tests.exe" --gtest_color=no --gtest_filter=SerialPortWinHangUp.* || status=$?

  # The released program is started too, when the release folder is there
  # (scripts/windows-release.sh makes it).
  unset LCDWALL_RELEASE_DIR
  if [ -f "$win_folder/release/lcdwall/lcdwall.exe" ]; then
    export LCDWALL_RELEASE_DIR="Z:$PWD/$win_folder/release/lcdwall"
  fi
  # The window's tests need a display: an Xvfb of their own, and a time-out
  # so that a stuck Wine cannot stall the run.
  run_under_wine wine-window-tests -- timeout -k 10 300 \
    xvfb-run -a -s "-screen 0 1280x800x24" wine "$win_folder/tests/window_tests.exe" --gtest_color=no \
    || status=$?
  for dpi in 120 144 192; do
    set_dpi "$dpi"
    run_under_wine "wine-window-tests-$dpi" -- timeout -k 10 120 \
      xvfb-run -a -s "-screen 0 1920x1200x24" wine "$win_folder/tests/window_tests.exe" --gtest_color=no \
      --gtest_filter='*ScaleWithTheDisplay*' || status=$?
  done
  set_dpi 96
  # The gateway in a console, as one tries it before installing the service.
  if [ -f "$win_folder/release/lcdwall/lcdwall-gateway.exe" ]; then
    bash tests/wine/gateway-console-test.sh "$win_folder/release/lcdwall/lcdwall-gateway.exe" || status=$?
  fi
  # The window serving the web page to a browser on this machine (77: no chromium or selenium).
  if [ "$arch" = x64 ] && [ -f "$win_folder/release/lcdwall/lcdwall.exe" ]; then
    timeout -k 10 180 bash tests/wine/web-window-test.sh "$win_folder/release/lcdwall" || [ $? -eq 77 ] || status=1
  fi
  # The installers, when the release made them (scripts/windows-release.sh):
  # the 64-bit one installed, started, upgraded and removed under Wine, the
  # 32-bit one's tables read.
  if [ "$arch" = x64 ]; then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
    if [ -f "build-win/lcdwall-$version-x64.msi" ] && [ -f "build-win/lcdwall-$version-x86.msi" ]; then
      bash tests/install/msi-test.sh "build-win/lcdwall-$version-x64.msi" "build-win/lcdwall-$version-x86.msi" \
        "$win_folder/tests/window_tests.exe" "$win_folder/tests/service_paramchange.exe" || status=$?
    fi
  fi
done
kill $ser2net_pid 2>/dev/null || true

if [ "$status" -eq 0 ]; then
  echo "Windows core and window tests under Wine: passed"
else
  echo "Windows core and window tests under Wine: FAILED ($status)"
fi
exit "$status"
