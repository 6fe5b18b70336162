#!/usr/bin/env bash
# The Videohub router found by name: lcdwall-gateway listening on an
# address other than loopback is announced through Avahi as
# _blackmagic._tcp with the TXT records routers send, renamed when its
# friendly name changes (the web page beside it as _http._tcp), taken off
# the network when it stops, and never
# announced on loopback; without an Avahi daemon it says so in one log line,
# still serves, and announces once a daemon appears.
#
# Everything runs in a network and mount namespace of the test's own: one
# veth pair with 192.0.2.10 (a documentation address, never routed), a D-Bus
# system bus and an avahi-daemon the test starts on it. Nothing reaches the
# machine's network or its own daemons. Needs root (CI runs as root);
# skipped (77) where no namespace can be made.
#   dnssd-test.sh BUILD/lcdwall-gateway
set -euo pipefail
here=$(dirname "$(realpath "$0")")

if [ -z "${LCDWALL_DNSSD_INSIDE:-}" ]; then
  gateway=$(realpath "$1")
  for program in avahi-daemon avahi-browse avahi-publish dbus-daemon ip unshare nc; do
    command -v "$program" >/dev/null || { echo "FAILED: $program is missing (scripts/install-deps.sh)"; exit 1; }
  done
  if ! unshare --net --mount --pid --mount-proc --fork true 2>/dev/null; then
    echo "SKIPPED: no network namespace can be made here (run as root)"
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The namespaces end with this process: it is the first of a process
  # namespace of its own, so every daemon of the test (dbus-daemon forks
  # away from its shell) dies with it, and the veth pair and the mounts go
  # too.
  LCDWALL_DNSSD_INSIDE=1 timeout 150 unshare --net --mount --pid --mount-proc --fork --kill-child \
    bash "$0" "$gateway" "$work"
  exit $?
fi

gateway=$1 work=$2
address=192.0.2.10
fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do
    echo "--- $log"
    cat "$log"
  done
  exit 1
}

ip link set lo up
ip link add lcdw0 type veth peer name lcdw1
ip link set lcdw1 up
ip link set lcdw0 multicast on up
ip addr add "$address/24" dev lcdw0
# The daemons' pid files and sockets in /run are the namespace's own.
mount -t tmpfs tmpfs /run

cat >"$work/bus.conf" <<END
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
END
cat >"$work/avahi.conf" <<END
[server]
host-name=lcdwall-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=lcdw0
enable-dbus=yes
[publish]
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=no
END
dbus-daemon --config-file="$work/bus.conf" --fork --nopidfile
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done

avahi_pid=""
start_avahi() {
  avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
    >>"$work/avahi.log" 2>&1 &
  avahi_pid=$!
  for _ in $(seq 100); do
    grep -q 'Server startup complete' "$work/avahi.log" 2>/dev/null && return
    sleep 0.05
  done
  fail "avahi-daemon did not start"
}
stop_avahi() {
  kill "$avahi_pid"
  wait "$avahi_pid" || true
  : >"$work/avahi.log"
}

# What a browser on the network finds: "name;address;port;TXT" per router.
browse() {
  timeout 20 avahi-browse -rpt _blackmagic._tcp 2>/dev/null |
    awk -F';' '$1 == "=" { print $4 ";" $8 ";" $9 ";" $10 }' | sort
}

# A gateway of its own folder; its log lines in NAME.log.
gateway_pid=""
start_gateway() {  # name, the [Videohub] section's lines[, --web and the [Web] section's lines]
  local name=$1 folder="$work/$1"
  shift
  mkdir -p "$folder"
  local lines=("[Videohub]")
  for line in "$@"; do
    if [ "$line" = --web ]; then lines+=("[Web]"); else lines+=("$line"); fi
  done
  printf '%s\r\n' "${lines[@]}" >"$folder/lcdwall.ini"
  "$gateway" --config "$folder" --state "$folder" >"$work/$name.log" 2>&1 &
  gateway_pid=$!
  wait_log "$name" 'Videohub router listening'
}
stop_gateway() {
  kill "$gateway_pid"
  wait "$gateway_pid" || fail "the gateway's exit status was $?"
}
wait_log() {  # name, pattern[, how many such lines]
  for _ in $(seq 200); do
    [ "$(grep -c "$2" "$work/$1.log")" -ge "${3:-1}" ] && return
    sleep 0.05
  done
  fail "$1 never logged \"$2\"${3:+ $3 times}"
}
# Browsing until it finds nothing (a record taken off the network leaves
# the daemon's cache within a second).
gone() {
  for _ in $(seq 50); do
    [ -z "$(browse)" ] && return
    sleep 0.1
  done
  return 1
}
# What a client at this address is sent first: the router serves.
first_line() {
  timeout 10 nc -q 1 "$address" 9990 </dev/null | head -1 | tr -d '\r'
}

# 1. No daemon: one line, the router serves; a daemon that comes later gets
#    the record.
start_gateway none "Listen=$address:9990" "Allow=192.0.2.0/24" --web "Listen=$address:8080" "Allow=192.0.2.0/24"
wait_log none 'No Avahi daemon runs'
[ "$(first_line)" = "PROTOCOL PREAMBLE:" ] || fail "the router does not serve without a daemon"
sleep 1
[ "$(grep -c 'DNS-SD' "$work/none.log")" = 1 ] || fail "not one DNS-SD line without a daemon"
start_avahi
wait_log none 'Announced on the network as _blackmagic._tcp "LCD Wall Control"'
unique_id=$(timeout 10 nc -q 1 "$address" 9990 </dev/null | tr -d '\r' | awk -F': ' '$1 == "Unique ID" {print $2}')
[ -n "$unique_id" ] || fail "no Unique ID in the dump"
expected="LCD\\032Wall\\032Control;$address;9990;\"txtvers=1\" \"name=LCD Wall Control\" \"class=Videohub\" \"protocol version=2.8\" \"unique id=$unique_id\""
found=$(browse)
[ "$found" = "$expected" ] || fail "browsing found [$found], not [$expected]"
echo "found: $found"
# The web page beside it, as _http._tcp with its path.
wait_log none 'Announced on the network as _http._tcp "LCD Wall Control"'
web=$(timeout 20 avahi-browse -rpt _http._tcp 2>/dev/null | awk -F';' '$1 == "=" { print $4 ";" $8 ";" $9 ";" $10 }')
[ "$web" = "LCD\\032Wall\\032Control;$address;8080;\"path=/\"" ] || fail "the web page was found as [$web]"

# 2. A new friendly name: found by it, the old one gone.
printf 'VIDEOHUB DEVICE:\nFriendly name: Wall A\n\n' | timeout 10 nc -q 1 "$address" 9990 >/dev/null
wait_log none 'Announced on the network as _blackmagic._tcp "Wall A"'
found=$(browse)
[ "$(cut -d';' -f1 <<<"$found")" = 'Wall\032A' ] || fail "after the rename browsing found [$found]"
grep -q '"name=Wall A"' <<<"$found" || fail "the TXT name is not the new one: [$found]"

# 3. The daemon restarted: announced again by itself.
stop_avahi
start_avahi
wait_log none 'No Avahi daemon runs' 2
wait_log none 'Announced on the network as _blackmagic._tcp "Wall A"' 2
for _ in $(seq 100); do [ -n "$(browse)" ] && break; sleep 0.1; done
[ "$(browse | cut -d';' -f1)" = 'Wall\032A' ] || fail "not announced again after the daemon restarted"

# 4. Stopped: off the network.
stop_gateway
gone || fail "still found after the gateway stopped: [$(browse)]"

# 5. The name taken by another router: the next one.
avahi-publish -s "LCD Wall Control" _blackmagic._tcp 9991 "class=Videohub" >"$work/rival.log" 2>&1 &
rival=$!
wait_log rival 'Established'
# (On the any address this time: every interface.)
start_gateway taken "Listen=0.0.0.0:9990" "Allow=192.0.2.0/24"
wait_log taken 'The name "LCD Wall Control" is taken on the network; "LCD Wall Control #2" is tried'
wait_log taken 'Announced on the network as _blackmagic._tcp "LCD Wall Control #2"'
# (avahi-browse -p writes a blank as \032 and # as \035.)
found=$(browse)
grep -qF 'LCD\032Wall\032Control\032\0352;'"$address;9990;" <<<"$found" || fail "not found as #2: [$found]"
stop_gateway
kill "$rival"

# 6. Loopback: served, never announced.
start_gateway loopback "Listen=127.0.0.1:9990"
sleep 2
[ -z "$(browse)" ] || fail "a loopback router was announced: [$(browse)]"
if grep -q 'DNS-SD' "$work/loopback.log"; then fail "a loopback router spoke of DNS-SD"; fi
stop_gateway
echo "PASSED"
