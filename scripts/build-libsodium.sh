#!/usr/bin/env bash
# Builds libsodium as a static library from Debian's own source package and
# installs it into PREFIX (lib/libsodium.a, include/sodium.h and
# include/sodium/), for one of two builds:
#
#   bash scripts/build-libsodium.sh --windows PREFIX      (e.g. build-win/libsodium)
#   bash scripts/build-libsodium.sh --windows-x86 PREFIX  (e.g. build-win-x86/libsodium)
#
# For 64-bit or 32-bit Windows (mingw-w64, posix threads), so that the
# Windows cross-builds can link libsodium (the web listener's password
# hashes); Debian ships no mingw build of it.
#
# PREFIX may be relative to the repository root. Built once per PREFIX: when
# the library and its header are already there, nothing is done. The source
# is unpacked in PREFIX-src and built in PREFIX-src/build, with the build
# output in PREFIX-src/build.log (shown only when something fails).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ] || { [ "$1" != --windows ] && [ "$1" != --windows-x86 ]; } || [ -z "$2" ]; then
  echo "usage: $0 --windows|--windows-x86 PREFIX" >&2
  exit 2
fi
flavour=${1#--}
prefix=$(realpath -m "$2")
[ -f "$prefix/lib/libsodium.a" ] && [ -f "$prefix/include/sodium.h" ] && exit 0

work="$prefix-src"
log="$work/build.log"

# A fresh work folder each time: a previous, failed attempt leaves nothing
# behind that could get in the way (dpkg-source refuses to unpack over it).
rm -rf "$work"
mkdir -p "$work"
fail() {
  cat "$log" >&2
  echo "Building libsodium ($flavour) failed; the log is $log" >&2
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
apt-cache showsrc libsodium 2>/dev/null | grep -q '^Package:' || update=true

# dpkg-dev unpacks the source package for apt-get source (dpkg-source).
# Debian's source has no configure script: it is made by autoreconf, as
# Debian's own build does (dh --with autoreconf), hence autoconf, automake
# and libtool.
host=x86_64-w64-mingw32
[ "$flavour" = windows-x86 ] && host=i686-w64-mingw32
compiler=gcc-mingw-w64-x86-64-posix
[ "$flavour" = windows-x86 ] && compiler=gcc-mingw-w64-i686-posix
missing=()
for p in dpkg-dev autoconf automake libtool make "$compiler"; do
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
(cd "$work" && apt-get source -qq libsodium) >>"$log" 2>&1 || fail
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' | head -n 1)
[ -n "$src" ] || fail
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)   # e.g. 1.0.18-1+deb12u1
upstream=${version#*:}
upstream=${upstream%-*}

# Static only, with upstream's defaults otherwise (the whole library, its
# CPU-specific code chosen at run time), built with the posix-threads
# compiler of the project's tool chains (cmake/mingw-w64.cmake). A build
# made once needs no dependency tracking. Built in a folder of its own
# beside the source, then installed into PREFIX.
{
  (cd "$src" && autoreconf -fi) &&
  mkdir -p "$work/build" &&
  (cd "$work/build" &&
   "$src/configure" --host="$host" CC="$host-gcc-posix" --prefix="$prefix" \
     --disable-shared --enable-static --disable-dependency-tracking &&
   make -j2 &&
   make install)
} >>"$log" 2>&1 || fail
[ -f "$prefix/lib/libsodium.a" ] && [ -f "$prefix/include/sodium.h" ] || fail

echo "libsodium $upstream (Debian $version), $flavour build: $2"
