#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, without a
# display of the machine's own: the Linux build (as a packager builds it:
# Release with Debian's dpkg-buildflags, our warnings errors), the Windows
# build (the release zip, the core's, the form's and the window's tests under
# Wine, the window on an Xvfb of its own; the installers made, the 64-bit one
# installed, upgraded and removed under Wine), a short run of every fuzz
# target, the Linux tests (the window on Qt's offscreen platform), the Linux
# tests once more under ASan and UBSan (RelWithDebInfo), and the Debian
# package made, checked, installed on this machine, started and removed.
set -euo pipefail
cd "$(dirname "$0")/.."
# Our own builds: a warning of our code is an error (every build below).
export LCDWALL_WERROR=ON
bash scripts/install-deps.sh --windows
# The house style: every source as .clang-format lays it out.
bash scripts/check-format.sh
bash scripts/install-deps.sh --fuzz
bash scripts/packager-build.sh --werror --no-test build
bash scripts/windows-release.sh >build/windows-release.log 2>&1 || { cat build/windows-release.log; exit 1; }
tail -n 1 build/windows-release.log
bash scripts/test-windows.sh
# A short fuzzing run, at most 6 s a target, keeps every fuzz target building
# and sound; ./scripts/fuzz.sh runs them for long. One line per target.
if ! bash scripts/fuzz.sh 20000 6 >build/fuzz-smoke.log 2>&1; then
  cat build/fuzz-smoke.log
  exit 1
fi
grep -E '^fuzz: ' build/fuzz-smoke.log
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The same tests built with ASan and UBSan (build-asan): any report fails.
if ! bash scripts/sanitize.sh >build/sanitize.log 2>&1; then
  cat build/sanitize.log
  exit 1
fi
tail -n 3 build/sanitize.log
# The Debian package of that build, checked (lintian, hardening-check), then
# installed on this machine, started as a user and removed.
bash scripts/deb-package.sh --werror build
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
bash tests/install/deb-install-test.sh "build/lcdwall_${version}_$(dpkg --print-architecture).deb"
# A short run keeps the log benchmark working; ./scripts/bench.sh runs it in full.
./build/log_bench 10000
