#!/usr/bin/env bash
# Builds everything, the tests included, as a packager would: Release (-O3)
# with Debian's dpkg-buildflags (hardening, _FORTIFY_SOURCE, their own
# warnings), our warnings shown but not errors, into build-release/; then
# runs every test on that build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export CFLAGS="$(dpkg-buildflags --get CFLAGS)"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
echo "packager's flags: CXXFLAGS=$CXXFLAGS LDFLAGS=$LDFLAGS"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLCDWALL_WERROR=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-release --output-on-failure -j"$(nproc)"
