#!/usr/bin/env bash
# Installs the Debian packages that building and running the panel and its
# tests need (libsystemd-dev: sd_notify for lcdwall-gateway under systemd;
# clang-format: the house style the test command checks; ser2net: the tests'
# serial device server on the network; cu: a serial program of the UUCP
# tradition that the lock tests run; dpkg-dev: dpkg-buildflags for the
# packager's build, dpkg-source for libjpeg-turbo and libsodium;
# netcat-openbsd: the nc of the README's control examples, which a control
# server test runs;
# libavahi-client-dev: DNS-SD through Avahi; avahi-daemon, avahi-utils,
# dbus-daemon and iproute2: the DNS-SD test's own daemons, browser and
# network namespace; libboost1.81-dev, nlohmann-json3-dev and libsodium-dev:
# the web listener's HTTP and WebSocket (Boost.Beast), JSON and password
# hashes, the first two's headers for the Windows builds as well; chromium,
# chromium-driver and python3-selenium: the web page's test in a real
# browser, headless; tzdata and libfaketime: the schedule's tests in the
# zones they name, and the gateway under a clock the test sets);
# with --windows also the mingw-w64 cross compilers (64-bit and 32-bit) and
# Wine, for the Windows builds of the core and its tests, autoconf, automake
# and libtool, which make libsodium's configure script, and rsvg-convert and
# icotool, which make the program's icon, and wixl and msiinfo (msitools), which
# make and read the installers, and xdotool, which opens the window's port
# under Wine for the web page's test; with --deb lintian, hardening-check
# (devscripts) and xdotool, which check the Debian package and drive its
# window, and systemd for systemd-analyze, which checks the gateway's unit
# (no service is started); with --fuzz clang and its sanitizer and libFuzzer runtimes.
# Safe to run again: only what is missing is installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3 clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n libfontconfig-dev
  libjpeg62-turbo-dev libsystemd-dev
  libgtest-dev googletest libbenchmark-dev
  fonts-liberation2 fonts-wqy-microhei
  xvfb xauth openbox x11-utils
  ser2net cu
  dpkg-dev
  netcat-openbsd
  libavahi-client-dev avahi-daemon avahi-utils dbus-daemon iproute2
  libboost1.81-dev nlohmann-json3-dev libsodium-dev
  chromium chromium-driver python3-selenium
  tzdata libfaketime
)
case "${1:-}" in
  --windows) packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 wine
                       autoconf automake libtool
                       librsvg2-bin icoutils wixl msitools xdotool) ;;
  --deb) packages+=(lintian devscripts xdotool systemd) ;;
  --fuzz) packages+=(clang libclang-rt-dev) ;;
esac

# One at a time: run.sh and sim.sh may start together, and apt takes one
# installer at a time.
exec 9>"${TMPDIR:-/tmp}/lcdwall-install-deps.lock"
flock 9

# One question to dpkg for all of them: run.sh asks this on every start.
declare -A installed=()
while read -r status name; do
  [ "$status" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another program's apt run is waited for, not failed on.
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
# ser2net is the tests' serial device server and avahi-daemon the DNS-SD
# test's, each started by them with a configuration of their own: a
# system's service that came with them here stays off (one the machine had
# before is left as it was).
if command -v systemctl >/dev/null && systemctl is-system-running >/dev/null 2>&1; then
  for package in ser2net avahi-daemon; do
    printf '%s\n' "${missing[@]}" | grep -qx "$package" || continue
    units=("$package.service")
    [ "$package" = avahi-daemon ] && units+=(avahi-daemon.socket)
    $SUDO systemctl disable --now "${units[@]}" >/dev/null 2>&1 || true
  done
fi
