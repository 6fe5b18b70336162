#!/usr/bin/env bash
# Cross-builds targets for 64-bit Windows with mingw-w64, libjpeg-turbo linked
# in (built once, from Debian's source, into build-win/libjpeg):
#   bash scripts/windows-build.sh FOLDER BUILD_TYPE TARGET...
# e.g. build-win RelWithDebInfo lcdwall core_tests. The other scripts build
# for Windows through this one.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1 type=$2
shift 2
bash scripts/install-deps.sh --windows
bash scripts/build-libjpeg.sh --windows build-win/libjpeg
cmake --no-warn-unused-cli -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DLCDWALL_CORE_ONLY=ON -DCMAKE_BUILD_TYPE="$type" \
      -DLCDWALL_JPEG_PREFIX="$PWD/build-win/libjpeg" >/dev/null
cmake --build "$folder" -j"$(nproc)" --target "$@"
