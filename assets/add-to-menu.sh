#!/bin/sh
# Adds LCD Wall Control to your desktop's menu: a desktop entry and the icon
# for the panel in this folder, in your own ~/.local/share. Says first what
# the panel still needs from the system (DEBIAN-PACKAGES.txt has the line
# that installs it all).
set -eu
folder=$(cd "$(dirname "$0")" && pwd)

missing=0
say() {
  echo "$*" >&2
  missing=1
}
# The shared libraries the panel was linked with.
if command -v ldd >/dev/null 2>&1; then
  libraries=$(ldd "$folder/lcdwall" 2>/dev/null | awk '/not found/ {print $1}' | tr '\n' ' ')
  [ -z "$libraries" ] || say "Missing libraries: $libraries"
fi
# A font for the Chinese captions, found as the panel finds fonts.
if ! command -v fc-list >/dev/null 2>&1; then
  say "Missing: fontconfig (the panel finds its fonts through it)"
elif [ -z "$(fc-list :lang=zh-cn family 2>/dev/null)" ]; then
  say "Missing: a Chinese font; the Chinese captions would show as boxes (fonts-wqy-microhei)"
fi
if [ "$missing" -ne 0 ]; then
  echo "To install what the panel needs:" >&2
  grep -m 1 'apt-get install' "$folder/DEBIAN-PACKAGES.txt" >&2 || true
fi

apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"
cp "$folder/lcdwall.svg" "$icons/lcdwall.svg"
sed -e "s|@LCDWALL_EXEC@|\"$folder/lcdwall\"|" -e "s|@LCDWALL_FOLDER@|$folder|" -e "s|@LCDWALL_ICON@|lcdwall|" \
  "$folder/lcdwall.desktop.in" >"$apps/lcdwall.desktop"
echo "LCD Wall Control added to the menu: $apps/lcdwall.desktop"
