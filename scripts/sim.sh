#!/usr/bin/env bash
# Installs what is missing, builds, and starts the matrix switcher emulator,
# linked as COM9 for the panel (other options: ./build/lcdwall-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target lcdwall lcdwall-sim
if [ $# -eq 0 ]; then set -- --link 9; fi
exec ./build/lcdwall-sim "$@"
