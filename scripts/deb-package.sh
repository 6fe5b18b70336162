#!/usr/bin/env bash
# Builds the panel as Debian builds its packages (scripts/packager-build.sh:
# Release, dpkg-buildflags with all of its hardening), makes the Debian
# package with CPack, and checks it: lintian shows no error and no warning,
# and hardening-check finds PIE, full RELRO (bind now), the stack protector
# and fortified functions in the three programs; systemd-analyze verifies
# the gateway's unit and rates its sandbox 2.5 or better.
#   bash scripts/deb-package.sh [--werror] [FOLDER]
# FOLDER is build-release/ unless named; the package is
# FOLDER/lcdwall_VERSION_ARCH.deb. --werror: our warnings are errors (our
# own test builds).
set -euo pipefail
cd "$(dirname "$0")/.."
werror=()
folder=build-release
while [ $# -gt 0 ]; do
  case "$1" in
    --werror) werror=(--werror); shift ;;
    *) folder="$1"; shift ;;
  esac
done
bash scripts/install-deps.sh --deb
mkdir -p "$folder"
bash scripts/packager-build.sh "${werror[@]}" --no-test "$folder" >"$folder/packager-build.log" 2>&1 ||
  { cat "$folder/packager-build.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$folder/CMakeCache.txt")
deb="$folder/lcdwall_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
(cd "$folder" && cpack -G DEB >cpack-deb.log 2>&1) || { cat "$folder/cpack-deb.log"; exit 1; }

# Every tag lintian knows, down to the pedantic ones, is shown; errors and
# warnings fail.
status=0
lintian --display-info --display-experimental --pedantic --fail-on error,warning "$deb" \
  >"$folder/lintian.log" 2>&1 || status=$?
echo "lintian $deb:"
grep -v 'running with root privileges' "$folder/lintian.log" | sed 's/^/  /' || true
[ "$status" -eq 0 ] || { echo "lintian: errors or warnings"; exit 1; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
# Branch protection is compiled in, but Debian 12's C library start files
# carry no IBT/SHSTK marks, so no program linked on Debian 12 is marked for
# it (its own /usr/bin/ls neither): that check is left out.
hardening-check --nocfprotection "$unpacked/usr/lib/lcdwall/lcdwall" "$unpacked/usr/lib/lcdwall/lcdwall-sim" \
  "$unpacked/usr/lib/lcdwall/lcdwall-gateway" | sed 's/^/  /'
# The gateway's unit: systemd takes it as it is, its program and manual page
# those of the package (a copy of the unit names the program where it was
# unpacked), and its sandbox rates 2.5 or better.
unit="$unpacked/lib/systemd/system/lcdwall-gateway.service"
mkdir "$unpacked/check"
sed "s#/usr/lib/lcdwall/lcdwall-gateway#$unpacked/usr/lib/lcdwall/lcdwall-gateway#" "$unit" \
  >"$unpacked/check/lcdwall-gateway.service"
MANPATH="$unpacked/usr/share/man:" systemd-analyze verify "$unpacked/check/lcdwall-gateway.service" \
  >"$folder/unit-verify.log" 2>&1 || { echo "systemd-analyze verify:"; cat "$folder/unit-verify.log"; exit 1; }
systemd-analyze security --offline=yes --threshold=25 "$unit" >"$folder/unit-security.log" 2>&1 ||
  { echo "systemd-analyze security:"; cat "$folder/unit-security.log"; exit 1; }
echo "lcdwall-gateway.service: systemd-analyze verify passes; $(grep -o 'Overall exposure level.*' "$folder/unit-security.log")"
echo "Debian package: $deb"
