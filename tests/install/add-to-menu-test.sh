#!/usr/bin/env bash
# The installed folder's add-to-menu.sh: it makes the desktop entry, and it
# says what the system lacks (a library, fontconfig, a Chinese font) with
# the apt-get line of DEBIAN-PACKAGES.txt, yet still adds the entry.
#   add-to-menu-test.sh BUILD-FOLDER
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/stage" cmake --install "$build" --prefix /lcdwall >/dev/null
folder="$work/stage/lcdwall"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# Runs add-to-menu.sh in `folder` with a home of its own; its messages in
# $work/said, the entry it made checked.
run() {  # folder, env assignments...
  local where=$1; shift
  rm -rf "$work/home"; mkdir -p "$work/home"
  if ! env HOME="$work/home" XDG_DATA_HOME= "$@" sh "$where/add-to-menu.sh" >"$work/out" 2>"$work/said"; then
    fail "add-to-menu.sh ended with an error: $(cat "$work/said")"
  fi
  grep -qx "Exec=\"$where/lcdwall\"" "$work/home/.local/share/applications/lcdwall.desktop" ||
    fail "no desktop entry for $where/lcdwall"
}
expect_said() {  # case, text
  grep -qF "$2" "$work/said" || fail "$1: not said: $2 (said: $(cat "$work/said"))"
  grep -qF 'apt-get install libqt6widgets6' "$work/said" || fail "$1: no apt-get line"
}

[ -f "$folder/DEBIAN-PACKAGES.txt" ] || fail "DEBIAN-PACKAGES.txt is not installed"
grep -q '^  sudo apt-get install .*libjpeg62-turbo.*fonts-wqy-microhei' "$folder/DEBIAN-PACKAGES.txt" ||
  fail "DEBIAN-PACKAGES.txt has no apt-get line"

# Everything there: nothing to say.
run "$folder"
[ ! -s "$work/said" ] || fail "all there, yet it said: $(cat "$work/said")"

# No Chinese font that fontconfig knows of.
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
  "$work/nofonts" "$work/fccache" >"$work/fonts.conf"
mkdir -p "$work/nofonts"
run "$folder" FONTCONFIG_FILE="$work/fonts.conf"
expect_said "no Chinese font" "a Chinese font"

# No fontconfig at all: a PATH with the shell's tools but without fc-list.
mkdir -p "$work/bin"
for tool in sh awk sed grep tr mkdir cp cat dirname ldd; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
run "$folder" PATH="$work/bin"
expect_said "no fontconfig" "fontconfig"

# A library that is gone: a program linked with one, which is then removed.
copy="$work/copy"
cp -r "$folder" "$copy"
echo 'int gone(void) { return 0; }' >"$work/gone.c"
echo 'int gone(void); int main(void) { return gone(); }' >"$work/main.c"
cc -shared -fPIC -Wl,-soname,libgone.so.1 -o "$work/libgone.so.1" "$work/gone.c"
cc -o "$copy/lcdwall" "$work/main.c" "$work/libgone.so.1"
rm "$work/libgone.so.1"
run "$copy"
expect_said "a missing library" "Missing libraries: libgone.so.1"

[ "$failures" -eq 0 ] && echo "add-to-menu.sh: all cases passed"
exit "$failures"
