#!/usr/bin/env bash
# Fuzzes the emulator's decoder with libFuzzer under ASan and UBSan.
#   ./scripts/fuzz.sh [RUNS]     (default 1000000 inputs)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --fuzz
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLCDWALL_CORE_ONLY=ON -DLCDWALL_BUILD_TESTS=OFF -DLCDWALL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target decoder_fuzz
mkdir -p build-fuzz/corpus
./build-fuzz/decoder_fuzz -runs="${1:-1000000}" -max_len=256 -print_final_stats=1 build-fuzz/corpus
