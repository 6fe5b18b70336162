#!/usr/bin/env bash
# Installs what is missing, cross-builds lcdwall.exe for 64-bit Windows with
# mingw-w64 (libjpeg-turbo linked in, built from Debian's source), and makes
# the release folder and its zip:
#   build-win/release/lcdwall/lcdwall.exe
#   build-win/release/lcdwall/UserLogo/default.jpg
#   build-win/lcdwall-windows-x64.zip
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/windows-build.sh build-win RelWithDebInfo lcdwall

release=build-win/release/lcdwall
rm -rf build-win/release build-win/lcdwall-windows-x64.zip
mkdir -p "$release/UserLogo"
# The debugging symbols stay in build-win/lcdwall.exe.
x86_64-w64-mingw32-strip -o "$release/lcdwall.exe" build-win/lcdwall.exe
cp assets/UserLogo/default.jpg "$release/UserLogo/default.jpg"
(cd build-win/release && cmake -E tar cf ../lcdwall-windows-x64.zip --format=zip lcdwall)

size=$(stat -c %s "$release/lcdwall.exe")
echo "lcdwall.exe: $((size / 1024)) KB; release: $release, build-win/lcdwall-windows-x64.zip"
