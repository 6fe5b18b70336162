#!/usr/bin/env bash
# Measures the emulator's decoder against the 960 bytes/s of a 9600-baud line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target decoder_bench
./build/decoder_bench "$@"
