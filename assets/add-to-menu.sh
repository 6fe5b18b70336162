#!/bin/sh
# Adds LCD Wall Control to your desktop's menu: a desktop entry and the icon
# for the panel in this folder, in your own ~/.local/share.
set -eu
folder=$(cd "$(dirname "$0")" && pwd)
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
icons="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"
cp "$folder/lcdwall.svg" "$icons/lcdwall.svg"
sed -e "s|@LCDWALL_EXEC@|\"$folder/lcdwall\"|" -e "s|@LCDWALL_FOLDER@|$folder|" -e "s|@LCDWALL_ICON@|lcdwall|" \
  "$folder/lcdwall.desktop.in" >"$apps/lcdwall.desktop"
echo "LCD Wall Control added to the menu: $apps/lcdwall.desktop"
