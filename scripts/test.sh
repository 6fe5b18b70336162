#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, without a
# display of the machine's own: the Windows build (the release zip, the core's,
# the form's and the window's tests under Wine, the window on an Xvfb of its
# own), a short run of the decoder's fuzz target, then the Linux build (the
# window on Qt's offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --windows
bash scripts/install-deps.sh --fuzz
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
bash scripts/windows-release.sh >build/windows-release.log 2>&1 || { cat build/windows-release.log; exit 1; }
tail -n 1 build/windows-release.log
bash scripts/test-windows.sh
# A short fuzzing run keeps the decoder's fuzz target building and sound;
# ./scripts/fuzz.sh runs it for long.
if ! bash scripts/fuzz.sh 20000 >build/fuzz-smoke.log 2>&1; then
  cat build/fuzz-smoke.log
  exit 1
fi
grep -E '^Done' build/fuzz-smoke.log
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
