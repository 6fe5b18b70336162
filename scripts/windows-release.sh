#!/usr/bin/env bash
# Installs what is missing, cross-builds lcdwall.exe for 64-bit and for
# 32-bit Windows with mingw-w64 (libjpeg-turbo linked in, built from Debian's
# source), and makes each release folder, its zip and its installer:
#   build-win/release/lcdwall/      build-win/lcdwall-windows-x64.zip   build-win/lcdwall-VERSION-x64.msi
#   build-win-x86/release/lcdwall/  build-win/lcdwall-windows-x86.zip   build-win/lcdwall-VERSION-x86.msi
# each folder holding lcdwall.exe, lcdwall-gateway.exe and UserLogo/default.jpg.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-arch.sh
for arch in x64 x86; do
  windows_arch "$arch"
  bash scripts/windows-build.sh --arch "$arch" "$win_folder" RelWithDebInfo lcdwall lcdwall-gateway

  release=$win_folder/release/lcdwall
  zip=build-win/lcdwall-windows-$arch.zip
  rm -rf "$win_folder/release" "$zip"
  mkdir -p "$release/UserLogo" build-win
  # The debugging symbols stay in the build folder's lcdwall.exe.
  "$win_triplet-strip" -o "$release/lcdwall.exe" "$win_folder/lcdwall.exe"
  "$win_triplet-strip" -o "$release/lcdwall-gateway.exe" "$win_folder/lcdwall-gateway.exe"
  cp assets/UserLogo/default.jpg "$release/UserLogo/default.jpg"
  (cd "$win_folder/release" && cmake -E tar cf "$OLDPWD/$zip" --format=zip lcdwall)

  msi=$(bash scripts/windows-msi.sh "$arch")

  size=$(stat -c %s "$release/lcdwall.exe")
  echo "lcdwall.exe ($arch): $((size / 1024)) KB; release: $release, $zip, ${msi#"$PWD/"}"
done
