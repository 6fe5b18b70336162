#!/usr/bin/env bash
# Cross-builds targets for Windows with mingw-w64, libjpeg-turbo and
# libsodium linked in (each built once per processor, from Debian's source):
#   bash scripts/windows-build.sh [--arch x64|x86] FOLDER BUILD_TYPE TARGET...
# e.g. build-win RelWithDebInfo lcdwall core_tests. 64-bit unless --arch x86.
# The other scripts build for Windows through this one.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-arch.sh
arch=x64
if [ "${1:-}" = --arch ]; then
  arch=$2
  shift 2
fi
windows_arch "$arch"
folder=$1 type=$2
shift 2
bash scripts/install-deps.sh --windows
bash scripts/build-libjpeg.sh "${win_jpeg[@]}"
bash scripts/build-libsodium.sh "${win_sodium[@]}"
cmake --no-warn-unused-cli -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$win_toolchain" \
      -DLCDWALL_CORE_ONLY=ON -DCMAKE_BUILD_TYPE="$type" -DLCDWALL_WERROR="${LCDWALL_WERROR:-OFF}" \
      -DLCDWALL_JPEG_PREFIX="$PWD/${win_jpeg[1]}" -DLCDWALL_SODIUM_PREFIX="$PWD/${win_sodium[1]}" \
      >/dev/null
cmake --build "$folder" -j"$(nproc)" --target "$@"
