#!/usr/bin/env bash
# lcdwall-gateway.exe in a console under Wine, as one tries it before
# installing the service: the emulator on COM44, a control client's route
# reaches it through the gateway, so does a salvo of the schedule due a few
# seconds after the start, on the local clock of Windows' zone, and Ctrl+C (SIGINT, which Wine hands to the
# console's handler) stops the gateway with exit code 0, the routing record
# written in the folder --state names.
#   gateway-console-test.sh GATEWAY-EXE
# Run by scripts/test-windows.sh, in its Wine prefix (WINEPREFIX set).
set -euo pipefail
cd "$(dirname "$0")/../.."
gateway=$1
: "${WINEPREFIX:?run by scripts/test-windows.sh, in a Wine prefix}"
work=$(mktemp -d)
sim_pid="" gateway_pid=""
trap '[ -n "$gateway_pid" ] && kill -9 "$gateway_pid" 2>/dev/null; [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null;
      wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
windows_path() { local path; path=$(realpath -m "$1"); echo "Z:${path//\//\\}"; }
fail() { echo "gateway-console-test: FAILED: $*"; [ -f "$work/gateway.log" ] && cat "$work/gateway.log"; exit 1; }

mkdir -p "$work/config" "$work/state"
read -r control_port < <(python3 scripts/free-ports.py 1)
printf '[Port]\r\nPort=COM44\r\n[Control]\r\nListen=%s\r\n' "$control_port" >"$work/config/lcdwall.ini"
# Wine's zone is the host's (TZ, else /etc/localtime), so the host's clock
# says when the entry is due.
due=$(date -d '+10 seconds' +%H:%M:%S)
printf '[Salvo Pair]\r\nRoutes=5>1 6>2\r\n[Soon]\r\nDays=daily\r\nTime=%s\r\nAction=SALVO Pair\r\n' "$due" \
  >"$work/config/schedule.ini"
build/lcdwall-sim --link 44 --ports "$WINEPREFIX/dosdevices" </dev/null >"$work/sim.log" 2>&1 &
sim_pid=$!
timeout -k 5 120 wine "$gateway" --config "$(windows_path "$work/config")" --state "$(windows_path "$work/state")" \
  </dev/null >"$work/gateway.log" 2>&1 &
gateway_pid=$!

. tests/install/control-client.sh
reply=$(control_route "$control_port")
[ "$reply" = "OK ROUTE 3 12" ] || fail "the control client got '$reply', not OK ROUTE 3 12"
for _ in $(seq 25); do grep -q 'route input 3 to output 12' "$work/sim.log" && break; sleep 0.2; done
grep -q 'route input 3 to output 12' "$work/sim.log" || fail "the emulator did not get the route"
for _ in $(seq 100); do grep -q 'route input 6 to output 2' "$work/sim.log" && break; sleep 0.2; done
grep -q 'route input 5 to output 1' "$work/sim.log" && grep -q 'route input 6 to output 2' "$work/sim.log" ||
  fail "the emulator did not get the schedule's salvo at $due"
grep -q "Schedule 'Soon': sent" "$work/gateway.log" || fail "the log does not say the schedule's run was sent"

kill -INT "$gateway_pid"
status=0
wait "$gateway_pid" || status=$?
gateway_pid=""
[ "$status" -eq 0 ] || fail "Ctrl+C ended the gateway with $status, not 0"
grep -q '^outputs=5 6 ? ? ? ? ? ? ? ? ? 3 ' "$work/state/routing.txt" || fail "no routing record in --state"
grep -q 'COM44.* is open' "$work/gateway.log" || fail "the log does not say the port opened"
echo "gateway-console-test: the gateway in a console routed to the emulator, ran its schedule's salvo and stopped on Ctrl+C: passed"
