#!/usr/bin/env bash
# Configures build/ and builds the given targets (all when none), one
# script at a time: run.sh and sim.sh may start together, and two builds in
# one folder would trip over each other.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
exec 9>build/.build-lock
flock 9
# Configured once; after that the build itself configures again when a
# CMakeLists.txt changed.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -eq 0 ]; then
  cmake --build build -j"$(nproc)"
else
  cmake --build build -j"$(nproc)" --target "$@"
fi
