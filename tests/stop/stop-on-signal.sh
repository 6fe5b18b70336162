#!/usr/bin/env bash
# The panel ended by a signal with its line open to the emulator: SIGTERM,
# SIGINT and SIGHUP each end it as closing its window does (exit status 0,
# the port closed and its lock file gone, the log file written), so that
# the next panel opens the same port at once. Each panel runs on an Xvfb of
# its own, its Open button pressed with the mouse through XTEST.
#   stop-on-signal.sh BUILD/lcdwall BUILD/lcdwall-sim
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# A sanitized build's leak check leaves libdbus's own block alone.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan-dbus.supp"
lcdwall=$(realpath "$1")
sim=$(realpath "$2")
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program's folder: the program itself (it finds its files beside it),
# its logo, ports/ with the emulator's line as COM1 (a link holds its
# number: the list shows it first, where the panel selects it).
cp "$lcdwall" "$work/lcdwall"
cp -r "$(dirname "$lcdwall")/UserLogo" "$work/UserLogo"
mkdir "$work/ports"
read -r control_port < <(python3 "$here/../../scripts/free-ports.py" 1)
printf '[Control]\r\nListen=127.0.0.1:%s\r\n[Log]\r\nFolder=logs\r\n' "$control_port" >"$work/lcdwall.ini"

"$sim" --link 1 --ports "$work/ports" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -L "$work/ports/com1" ] && break; sleep 0.05; done
[ -L "$work/ports/com1" ] || { cat "$work/sim.log"; echo "FAILED: the emulator made no line"; exit 1; }
# The lock file the panel takes for the line, in the machine's lock folder.
device=$(readlink "$work/ports/com1")
name=${device#/dev/}
lock_folder=/run/lock
[ -d "$lock_folder" ] || lock_folder=/var/lock
lock="$lock_folder/LCK..${name//\//_}"

# One panel: started, Open pressed with the mouse, a control client's
# route through the line, then the signal. Prints "route:" and the reply,
# "locked:" yes or no while the panel holds the line, and "exit:" and the
# panel's exit status.
cat >"$work/panel.sh" <<'END'
set -u
work=$1 port=$2 signal=$3 here=$4 lock=$5
# A background job of a shell without job control starts with SIGINT
# ignored (and one under nohup with SIGHUP), and the panel keeps ignoring a
# signal ignored at its start: it gets the signals as a terminal's
# foreground program has them.
QT_QPA_PLATFORM=xcb env --default-signal "$work/lcdwall" >>"$work/panel.log" 2>&1 &
panel=$!
window=""
for _ in $(seq 600); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"LCD Wall Control"/ {print $1; exit}')
  [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable && break
  window=""
  sleep 0.05
done
[ -n "$window" ] || { echo "no window"; kill -9 "$panel"; exit 0; }
info=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
# The middle of com_connect (200,14 to 257,39 in GroupBox1, which lies at
# 8,8 in the window).
python3 "$here/click.py" $((x + 8 + 228)) $((y + 8 + 26))
. "$here/../install/control-client.sh"
# The click and the client's command reach the window's thread by different
# ways: a command that comes first finds the port closed.
for _ in $(seq 20); do
  reply=$(control_route "$port")
  [ "$reply" = "ERR 20 not connected" ] || break
  sleep 0.1
done
echo "route:$reply"
if [ -e "$lock" ]; then echo "locked:yes"; else echo "locked:no"; fi
kill -s "$signal" "$panel"
# Twenty seconds to end; a panel that takes longer is ended by force.
for _ in $(seq 200); do
  kill -0 "$panel" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$panel" 2>/dev/null; then
  kill -9 "$panel"
  echo "exit:still running"
  exit 0
fi
status=0
wait "$panel" || status=$?
echo "exit:$status"
END

status=0
routes=0
check() {  # what, condition...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; status=1; fi
}
# SIGTERM, SIGINT and SIGHUP in turn, and SIGTERM once more: each panel
# opens the port the one before it left.
for signal in TERM INT HUP TERM; do
  seen=$(timeout -k 5 90 xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    bash "$work/panel.sh" "$work" "$control_port" "$signal" "$here" "$lock" 2>&1) || true
  route=$(sed -n 's/^route://p' <<<"$seen")
  exit_status=$(sed -n 's/^exit://p' <<<"$seen")
  check "the panel opens the port and routes (${route:-$seen})" [ "$route" = "OK ROUTE 3 12" ]
  check "SIG$signal ends it with 0 (${exit_status:-none})" [ "$exit_status" = 0 ]
  # Where the lock folder is not the panel's to write, it takes no lock file.
  if [ -w "$lock_folder" ]; then
    check "the panel holds the lock file $lock" [ "$(sed -n 's/^locked://p' <<<"$seen")" = yes ]
    check "after SIG$signal the lock file is gone" [ ! -e "$lock" ]
  fi
  routes=$((routes + 1))
  check "after SIG$signal the log file holds each route" \
    [ "$(cat "$work"/logs/*.log 2>/dev/null | grep -c 'CMD: 33 56 31 32 2E')" = "$routes" ]
done
[ "$status" -eq 0 ] || { cat "$work/panel.log"; cat "$work/sim.log"; }
exit "$status"
