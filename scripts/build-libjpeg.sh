#!/usr/bin/env bash
# Builds libjpeg-turbo as a static library from Debian's own source package
# and installs it into PREFIX (lib/libjpeg.a and the four headers), for one
# of two builds:
#
#   bash scripts/build-libjpeg.sh --windows PREFIX      (e.g. build-win/libjpeg)
#   bash scripts/build-libjpeg.sh --windows-x86 PREFIX  (e.g. build-win-x86/libjpeg)
#   bash scripts/build-libjpeg.sh --fuzz PREFIX         (e.g. build-fuzz/libjpeg)
#
# --windows, --windows-x86: for 64-bit or 32-bit Windows (mingw-w64, posix
# threads), so that the Windows cross-builds can link libjpeg; Debian ships
# no mingw build of it.
# --fuzz: with clang, ASan, UBSan and libFuzzer's coverage, so that the logo
# fuzz target sees into the decoder it drives (Debian's own libjpeg is not
# instrumented, and the fuzzer would be blind to which inputs reach new code
# there) and any fault in it is caught where it happens.
#
# PREFIX may be relative to the repository root. Built once per PREFIX: when
# the library and its header are already there, nothing is done. The source
# is unpacked and built in PREFIX-src, with the build output in
# PREFIX-src/build.log (shown only when something fails).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ] || { [ "$1" != --windows ] && [ "$1" != --windows-x86 ] && [ "$1" != --fuzz ]; } ||
   [ -z "$2" ]; then
  echo "usage: $0 --windows|--windows-x86|--fuzz PREFIX" >&2
  exit 2
fi
flavour=${1#--}
prefix=$(realpath -m "$2")
[ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpeglib.h" ] && exit 0

work="$prefix-src"
log="$work/build.log"

# A fresh work folder each time: a previous, failed attempt leaves nothing
# behind that could get in the way (dpkg-source refuses to unpack over it).
rm -rf "$work"
mkdir -p "$work"
fail() {
  cat "$log" >&2
  echo "Building libjpeg-turbo ($flavour) failed; the log is $log" >&2
  exit 1
}

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# deb-src entries for apt-get source: debian_sources_known, add_debian_deb_src.
. scripts/debian-source.sh

update=false
if ! debian_sources_known; then
  add_debian_deb_src
  update=true
fi
# Also fetches the source index when an entry is there but was never fetched.
apt-cache showsrc libjpeg-turbo 2>/dev/null | grep -q '^Package:' || update=true

# dpkg-dev unpacks the source package for apt-get source (dpkg-source).
compilers=(gcc-mingw-w64-x86-64-posix)
[ "$flavour" = windows-x86 ] && compilers=(gcc-mingw-w64-i686-posix)
[ "$flavour" = fuzz ] && compilers=(clang libclang-rt-dev)
missing=()
for p in dpkg-dev cmake "${compilers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] && update=true

if $update; then
  $SUDO apt-get update -qq >>"$log" 2>&1 || fail
fi
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1 || fail
fi

# The download and the unpacked tree belong to whoever runs this, not root.
(cd "$work" && apt-get source -qq libjpeg-turbo) >>"$log" 2>&1 || fail
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
[ -n "$src" ] || fail
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)   # e.g. 1:2.1.5-2
upstream=${version#*:}
upstream=${upstream%-*}

# Static only, and without the TurboJPEG API: the panel uses the libjpeg API.
# jpeg62 API and ABI (WITH_JPEG8 stays off), arithmetic coding and the memory
# source/destination as Debian's libjpeg62-turbo on Linux (upstream's
# defaults), so every build numbers its "JPEG error #N" messages alike.
# No SIMD: the plain C code builds without nasm, and for fuzzing it is the
# code that the coverage and the sanitizers can see.
# Only the library is built (its tools and tests are not needed), and it
# and its four public headers are copied into PREFIX/lib and PREFIX/include
# (jconfig.h is generated in the build folder). The install prefix is set
# all the same: for Windows, upstream's default (c:/...) fails to configure.
options=(
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DENABLE_SHARED=OFF
  -DENABLE_STATIC=ON
  -DWITH_TURBOJPEG=OFF
  -DWITH_SIMD=OFF
)
case "$flavour" in
  windows)
    options+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release)
    ;;
  windows-x86)
    options+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-i686.cmake" -DCMAKE_BUILD_TYPE=Release)
    ;;
  fuzz)
    # The flags of the fuzz build (LCDWALL_FUZZ in CMakeLists.txt).
    sanitize="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
    options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_BUILD_TYPE=RelWithDebInfo
              -DCMAKE_C_FLAGS="$sanitize")
    ;;
esac
{
  cmake -S "$src" -B "$work/build" "${options[@]}" &&
  cmake --build "$work/build" -j2 --target jpeg-static &&
  mkdir -p "$prefix/lib" "$prefix/include" &&
  cp "$work/build/jconfig.h" "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$prefix/include/" &&
  cp "$work/build/libjpeg.a" "$prefix/lib/libjpeg.a"
} >>"$log" 2>&1 || fail
[ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/include/jpeglib.h" ] || fail

echo "libjpeg-turbo $upstream (Debian $version), $flavour build: $2"
