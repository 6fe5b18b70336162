# Sourced by the scripts that run Windows programs under Wine:
#   use_wine_prefix FOLDER
# makes FOLDER the Wine prefix of what follows (64-bit, quiet, without the
# Mono and Gecko installers, without the caller's display: each run starts
# an Xvfb of its own), creates it the first time (its log beside it, as
# FOLDER.log) and waits until Wine is ready.
use_wine_prefix() {
  export WINEPREFIX="$1"
  export WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$WINEPREFIX.log" 2>&1
  fi
  wineserver -w
}
