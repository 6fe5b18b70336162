#!/usr/bin/env bash
# The Debian package on this machine, as an operator meets it: installed
# with apt-get, the panel started from its menu entry's command, under an
# Xvfb of its own, by a user who may not write in the program's folder; its
# window shows, the language button's choice lands in the user's
# ~/.config/lcdwall/ZKP_Cfg.ini and is read back at the next start; the
# emulator links its line into the same user folder; apt-get remove leaves
# no file of the package. Needs root (or sudo). A machine that already has
# lcdwall installed is left alone.
#   deb-install-test.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if dpkg-query -W -f='${db:Status-Abbrev}' lcdwall 2>/dev/null | grep -q '^ii'; then
  echo "deb-install-test: lcdwall is installed on this machine; not replaced by the test"
  exit 0
fi

user=lcdwall-deb-test
work=$(mktemp -d)
chmod 755 "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
cleanup() {
  pkill -u "$user" 2>/dev/null || true
  if dpkg-query -W -f='${db:Status-Abbrev}' lcdwall 2>/dev/null | grep -q '^ii'; then
    $SUDO apt-get remove -y -qq lcdwall >/dev/null 2>&1 || true
  fi
  id "$user" >/dev/null 2>&1 && $SUDO userdel -r "$user" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; echo "FAILED: apt-get install $deb"; exit 1; }
dpkg-query -L lcdwall | sort >"$work/files"

# The menu's entry and the command it starts.
entry=/usr/share/applications/lcdwall.desktop
[ -f "$entry" ] || fail "no menu entry $entry"
command=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$command" ] && command -v "$command" >/dev/null || fail "the menu's command '$command' is not on the PATH"
[ -f /usr/share/icons/hicolor/scalable/apps/lcdwall.svg ] || fail "no icon"

id "$user" >/dev/null 2>&1 || $SUDO useradd -m -s /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
settings="$home/.config/lcdwall/ZKP_Cfg.ini"
# A command run as the user, in a plain login's environment.
as_user() {
  $SUDO runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin "$@"
}
as_user test -w /usr/lib/lcdwall && fail "$user may write in /usr/lib/lcdwall"

# One start of the panel as the user: the window shows with the title
# `expected`, the language button is clicked (it sits at 392,24 to 457,49 in
# the window), the new title and the saved choice are awaited, then the
# panel is ended. Prints what it saw; runs under xvfb-run as the user.
cat >"$work/start.sh" <<'END'
set -u
command=$1 expected=$2 then=$3 settings=$4
"$command" >"$HOME/panel.log" 2>&1 &
panel=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$panel" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; cat "$HOME/panel.log"; kill "$panel"; exit 1; }
echo "title: $(xdotool getwindowname "$window")"
[ "$(xdotool getwindowname "$window")" = "$expected" ] || { kill "$panel"; exit 1; }
xdotool mousemove --window "$window" 424 36 click 1
for _ in $(seq 100); do
  [ "$(xdotool getwindowname "$window")" = "$then" ] && grep -qi 'language_select' "$settings" 2>/dev/null && break
  sleep 0.1
done
echo "then: $(xdotool getwindowname "$window")"
kill "$panel"
wait "$panel" 2>/dev/null
exit 0
END
start() {  # expected title, title after the click
  as_user timeout -k 5 60 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/start.sh" "$command" "$1" "$2" "$settings" \
    >"$work/start.log" 2>&1 || { cat "$work/start.log"; fail "the panel did not start with the title $1"; return; }
  grep -qx "then: $2" "$work/start.log" || { cat "$work/start.log"; fail "the language button did not switch to $2"; }
}

# No settings: English. The button switches to Chinese, and says so in the
# user's file; the next start reads it and shows Chinese, and switches back.
start "LCD Wall Control" "矩阵控制软件"
tr -d '\r' <"$settings" | grep -qx 'Language_Select=0' || fail "Chinese not saved in $settings: $(cat "$settings" 2>&1)"
start "矩阵控制软件" "LCD Wall Control"
tr -d '\r' <"$settings" | grep -qx 'Language_Select=1' || fail "English not saved in $settings: $(cat "$settings" 2>&1)"
find /usr/lib/lcdwall /usr/share/lcdwall | sort | grep -vxFf "$work/files" | grep . &&
  fail "files written beside the program"

# The emulator's line goes where the installed panel looks for it.
# (its input held open: at the end of its input it ends)
as_user timeout 10 sh -c 'sleep 10 | lcdwall-sim --link 9' </dev/null >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do
  $SUDO test -L "$home/.config/lcdwall/ports/com9" && break
  sleep 0.1
done
$SUDO test -L "$home/.config/lcdwall/ports/com9" || fail "lcdwall-sim made no link in ~/.config/lcdwall/ports: $(cat "$work/sim.log")"
kill "$sim" 2>/dev/null || true
wait "$sim" 2>/dev/null || true

$SUDO apt-get remove -y -qq lcdwall >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get remove"; }
while read -r path; do
  [ -d "$path" ] && [ ! -L "$path" ] && continue   # folders such as /usr/bin stay
  [ "$path" = /lib ] && continue                   # on a merged /usr, the system's own link to usr/lib
  [ -e "$path" ] || [ -L "$path" ] && fail "left after apt-get remove: $path"
done <"$work/files"
for folder in /usr/lib/lcdwall /usr/share/lcdwall /usr/share/doc/lcdwall; do
  [ -e "$folder" ] && fail "left after apt-get remove: $folder"
done
$SUDO test -f "$settings" || fail "the user's settings went with the package"

if [ "$failures" -eq 0 ]; then
  echo "deb-install-test: installed, started as $user (the language saved and read back), removed: passed"
else
  echo "deb-install-test: $failures failures"
  exit 1
fi
