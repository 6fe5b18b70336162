#!/usr/bin/env bash
# The Windows installers. The 64-bit one under Wine, as an IT department
# deploys it: msiexec /i /qn puts the program into Program Files with its
# Start-menu shortcut and its entry in Programs and Features (version,
# publisher); the program started from there keeps the language in
# %APPDATA% and reads it back (window_tests.exe's InstalledProgramTest); the
# gateway is the service LcdWallGateway, set to start by hand and stopped,
# which net start starts (a control client routes to the emulator through
# it), its paramchange control reloads, and net stop stops (the routing
# record written); an installer of a
# later version replaces it in place; msiexec /x removes the program and
# the service and leaves the user's settings. The 32-bit one cannot run here:
# its tables are held against the 64-bit one's (msi-tables.py).
#   msi-test.sh X64-MSI X86-MSI WINDOW-TESTS-EXE SERVICE-PARAMCHANGE-EXE
# Run by scripts/test-windows.sh, in its Wine prefix (WINEPREFIX set).
set -euo pipefail
cd "$(dirname "$0")/../.."
x64_msi=$1 x86_msi=$2 window_tests=$3 paramchange=$4
: "${WINEPREFIX:?run by scripts/test-windows.sh, in a Wine prefix}"
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

program_files="$WINEPREFIX/drive_c/Program Files/LCD Wall Control"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Each Wine command runs alone, its output into a file, and Wine is left to
# end before the next: a window started later must find no Wine session
# begun without a display, and no Wine process may hold our output open.
wine_alone() {  # output-file, wine arguments...
  local output=$1 status=0
  shift
  timeout -k 5 300 wine "$@" </dev/null >"$output" 2>/dev/null || status=$?
  timeout -k 5 60 wineserver -w || true
  return "$status"
}
# Paths between the two systems, without asking Wine (Z: is /).
windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }
unix_path() { local path=${1//\\//}; echo "$WINEPREFIX/drive_c${path#[Cc]:}"; }
msiexec() {  # action, msi: quiet, with a log of its own
  wine_alone /dev/null msiexec "$1" "$(windows_path "$2")" /qn /l*v "$(windows_path "$work/msiexec.log")"
}
# The Programs and Features entries of the panel: "DisplayName|DisplayVersion|Publisher" a line.
entries() {
  wine_alone "$work/reg.txt" reg query "$uninstall" /s || true
  tr -d '\r' <"$work/reg.txt" | awk '
    /^HKEY/ { if (name != "") print name "|" version "|" publisher; name = version = publisher = "" }
    $1 == "DisplayName" { sub(/^ *DisplayName +REG_SZ +/, ""); name = $0 }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { sub(/^ *Publisher +REG_SZ +/, ""); publisher = $0 }
    END { if (name != "") print name "|" version "|" publisher }' | grep '^LCD Wall Control' || true
}
shortcut() {  # the Start menu's shortcut, for all users or (as Wine makes it) for the user
  find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
       "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/LCD Wall Control.lnk' 2>/dev/null | head -n 1
}

# A run stopped half-way may have left it installed.
msiexec /x "$x64_msi" || true
version=$(msiinfo export "$x64_msi" Property | tr -d '\r' | awk '$1 == "ProductVersion" { print $2 }')
[ -n "$version" ] || fail "no ProductVersion in $x64_msi"

msiexec /i "$x64_msi" || fail "msiexec /i $x64_msi: $(tail -n 5 "$work/msiexec.log")"
for file in lcdwall.exe lcdwall-gateway.exe lcdwall.installed UserLogo/default.jpg; do
  [ -f "$program_files/$file" ] || fail "not installed: Program Files/LCD Wall Control/$file"
done
[ "$(entries)" = "LCD Wall Control|$version|LCD Wall Control" ] ||
  fail "Programs and Features: '$(entries)', not LCD Wall Control $version by LCD Wall Control"
[ -n "$(shortcut)" ] || fail "no Start-menu shortcut"

# The program from Program Files, as a user starts it.
LCDWALL_INSTALLED_DIR='C:\Program Files\LCD Wall Control' timeout -k 10 120 \
  xvfb-run -a -s "-screen 0 1280x800x24" wine "$window_tests" --gtest_color=no \
  --gtest_filter='InstalledProgramTest.*' </dev/null >"$work/window.log" 2>&1 ||
  { cat "$work/window.log"; fail "the installed program's test"; }
timeout -k 5 60 wineserver -w || true
grep -q '^\[  PASSED  \] 1 test' "$work/window.log" || { cat "$work/window.log"; fail "the installed program's test did not run"; }
wine_alone "$work/appdata.txt" cmd /c echo %APPDATA%
appdata=$(unix_path "$(tr -d '\r\n' <"$work/appdata.txt")")
settings="$appdata/LCD Wall Control/ZKP_Cfg.ini"
[ -f "$settings" ] || fail "no settings in %APPDATA%: $settings"

# The gateway: the service LcdWallGateway, to be started by hand, stopped.
# Services live only as long as Wine's server, which is kept running while
# the service runs; Wine's net start and net stop return before the state
# changes, so the state is waited for.
service_state() {  # the service's state as sc query names it (RUNNING, STOPPED), or "none"
  local status=0
  timeout -k 5 60 wine sc query LcdWallGateway </dev/null >"$work/sc.txt" 2>/dev/null || status=$?
  [ "$status" -eq 0 ] || { echo none; return; }
  tr -d '\r' <"$work/sc.txt" | awk '$1 == "STATE" { print $4 }'
}
wait_service() {  # state: whether the service reaches it within 20 s
  local tries
  for tries in $(seq 100); do
    [ "$(service_state)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
. tests/install/control-client.sh
[ "$(service_state)" = STOPPED ] || fail "the service LcdWallGateway is '$(service_state)', not STOPPED"
wine_alone "$work/service.txt" reg query 'HKLM\System\CurrentControlSet\Services\LcdWallGateway' || true
tr -d '\r' <"$work/service.txt" | grep -Eq 'Start +REG_DWORD +0x3$' || fail "the service does not start by hand"
tr -d '\r' <"$work/service.txt" | grep -q 'lcdwall-gateway.exe.*--service' ||
  fail "the service does not run lcdwall-gateway.exe --service: $(cat "$work/service.txt")"
wine_alone "$work/programdata.txt" cmd /c echo %ProgramData%
machine_files="$(unix_path "$(tr -d '\r\n' <"$work/programdata.txt")")/LCD Wall Control"
mkdir -p "$machine_files"
read -r control_port < <(python3 scripts/free-ports.py 1)
printf '[Port]\r\nPort=COM43\r\n[Control]\r\nListen=%s\r\n' "$control_port" >"$machine_files/lcdwall.ini"
rm -f "$machine_files/routing.txt"
build/lcdwall-sim --link 43 --ports "$WINEPREFIX/dosdevices" </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
wineserver -p </dev/null >/dev/null 2>&1
timeout -k 5 60 wine net start LcdWallGateway </dev/null >"$work/net.txt" 2>&1 || true
if wait_service RUNNING; then
  reply=$(control_route "$control_port")
  [ "$reply" = "OK ROUTE 3 12" ] || fail "a control client of the service got '$reply', not OK ROUTE 3 12"
  sleep 0.3
  grep -q 'route input 3 to output 12' "$work/sim.log" || fail "the emulator did not get the service's route"
  # Its reload: paramchange reads the files again (the log says so).
  timeout -k 5 60 wine "$paramchange" LcdWallGateway </dev/null >"$work/paramchange.txt" 2>&1 ||
    fail "paramchange: $(cat "$work/paramchange.txt")"
  for _ in $(seq 50); do
    grep -qs 'The settings were read again' "$machine_files"/log/lcdwall-*.log && break
    sleep 0.2
  done
  grep -qs 'The settings were read again' "$machine_files"/log/lcdwall-*.log || fail "paramchange did not reload the service"
  timeout -k 5 60 wine net stop LcdWallGateway </dev/null >"$work/net.txt" 2>&1 || true
  wait_service STOPPED || fail "net stop: the service is '$(service_state)', not STOPPED"
  grep -q '^outputs=? ? ? ? ? ? ? ? ? ? ? 3 ' "$machine_files/routing.txt" 2>/dev/null ||
    fail "after net stop no routing.txt with the route in $machine_files"
  compgen -G "$machine_files/log/lcdwall-*.log" >/dev/null || fail "the service wrote no log file in $machine_files/log"
else
  fail "net start: the service is '$(service_state)', not RUNNING: $(cat "$work/net.txt")"
fi
kill "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
wineserver -k 2>/dev/null || true

# A later version replaces it in place.
IFS=. read -r major minor patch <<<"$version"
later="$major.$minor.$((patch + 1))"
later_msi=$(bash scripts/windows-msi.sh x64 "$later" "$work/lcdwall-$later-x64.msi")
msiexec /i "$later_msi" || fail "msiexec /i $later_msi: $(tail -n 5 "$work/msiexec.log")"
[ "$(entries)" = "LCD Wall Control|$later|LCD Wall Control" ] ||
  fail "after the upgrade, Programs and Features holds: '$(entries)'"
[ -f "$program_files/lcdwall.exe" ] || fail "the upgrade left no lcdwall.exe"
[ -f "$settings" ] || fail "the upgrade took the user's settings"

msiexec /x "$later_msi" || fail "msiexec /x: $(tail -n 5 "$work/msiexec.log")"
[ -e "$program_files" ] && fail "left after msiexec /x: $(find "$program_files")"
[ -z "$(entries)" ] || fail "left in Programs and Features: $(entries)"
[ -z "$(shortcut)" ] || fail "left: $(shortcut)"
[ -f "$settings" ] || fail "the uninstall took the user's settings"
[ "$(service_state)" = none ] || fail "the uninstall left the service LcdWallGateway ($(service_state))"

python3 tests/install/msi-tables.py "$x64_msi" "$x86_msi" || fail "the x86 installer's tables"

if [ "$failures" -eq 0 ]; then
  echo "msi-test: x64 installed, started (settings in %APPDATA%), the service started, routed, reloaded, stopped;" \
       "upgraded to $later, removed with the service; x86 tables match: passed"
else
  echo "msi-test: $failures failures"
  exit 1
fi
