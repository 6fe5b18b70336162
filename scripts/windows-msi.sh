#!/usr/bin/env bash
# Makes the Windows installer of one build from its release folder (which
# scripts/windows-release.sh makes), with wixl (Debian's msitools), from
# assets/windows/lcdwall.wxs:
#   bash scripts/windows-msi.sh ARCH [VERSION [OUTPUT]]
# ARCH is x64 or x86. VERSION is the project's unless given (the tests give
# a later one, to upgrade to); OUTPUT is build-win/lcdwall-VERSION-ARCH.msi
# unless given.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-arch.sh
arch=$1
windows_arch "$arch"
version=${2:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_folder/CMakeCache.txt")}
output=$(realpath -m "${3:-build-win/lcdwall-$version-$arch.msi}")

# What the installer holds, in one folder: wixl takes the files' paths
# relative to where it runs.
stage=$win_folder/release/msi
rm -rf "$stage"
mkdir -p "$stage/UserLogo" "$(dirname "$output")"
cp "$win_folder/release/lcdwall/lcdwall.exe" "$win_folder/release/lcdwall/lcdwall-gateway.exe" "$stage/"
cp "$win_folder/release/lcdwall/UserLogo/default.jpg" "$stage/UserLogo/"
cp assets/lcdwall.installed "$stage/"
cp "$win_folder/faces/win32/lcdwall.ico" "$stage/"
(cd "$stage" && wixl --arch "$arch" -D Arch="$arch" -D Version="$version" -D Release=. -D Icon=lcdwall.ico \
   -o "$output" "$OLDPWD/assets/windows/lcdwall.wxs")
echo "$output"
