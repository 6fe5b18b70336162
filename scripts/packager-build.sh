#!/usr/bin/env bash
# Builds everything, the tests included, as a packager would: Release (-O3)
# with Debian's dpkg-buildflags (all of its hardening, _FORTIFY_SOURCE, their
# own warnings), our warnings shown but not errors, into build-release/; then
# runs every test on that build.
#   bash scripts/packager-build.sh [--werror] [--no-test] [FOLDER]
# --werror makes our warnings errors (our own test builds: scripts/test.sh
# builds build/ this way); --no-test only builds. The flags are given to
# CMake each time, so a folder configured before gets them too.
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF
run_tests=1
folder=build-release
while [ $# -gt 0 ]; do
  case "$1" in
    --werror) werror=ON; shift ;;
    --no-test) run_tests=""; shift ;;
    *) folder="$1"; shift ;;
  esac
done
bash scripts/install-deps.sh
# All of Debian's hardening, full RELRO (bind now) included, as the Debian
# package is built. Debian 12's dpkg knows no stack clash or branch
# protection, which later ones give by default on amd64: they are added
# here. (Branch protection takes effect once the C library's start files
# carry its marks, which Debian 12's do not.)
export DEB_BUILD_MAINT_OPTIONS="${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}"
newer=""
if [ "$(dpkg --print-architecture)" = amd64 ] &&
   ! dpkg-buildflags --query-features hardening | grep -qx 'Feature: branch'; then
  newer="-fstack-clash-protection -fcf-protection"
fi
cflags="$(dpkg-buildflags --get CFLAGS) $newer"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $newer"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
echo "packager's flags: CXXFLAGS=$cxxflags LDFLAGS=$ldflags"
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DLCDWALL_WERROR="$werror" \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$folder" -j"$(nproc)"
if [ -n "$run_tests" ]; then
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "$folder" --output-on-failure -j"$(nproc)"
fi
