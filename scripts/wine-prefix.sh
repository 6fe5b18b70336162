# Sourced by the scripts that run Windows programs under Wine:
#   use_wine_prefix FOLDER
# makes FOLDER the Wine prefix of what follows (64-bit, quiet, without the
# Mono and Gecko installers, without the caller's display: each run starts
# an Xvfb of its own), creates it the first time (its log beside it, as
# FOLDER.log) and waits until Wine is ready.
use_wine_prefix() {
  export WINEPREFIX="$1"
  export WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko installer; no copies of the shortcuts an installer
  # makes in the Linux desktop's menu.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$WINEPREFIX.log" 2>&1
  fi
  # Chinese captions in the dialog font, as on a Chinese Windows: the fonts
  # behind it fall back to WenQuanYi Micro Hei for the characters they lack.
  if [ ! -f "$WINEPREFIX/.lcdwall-fontlink" ]; then
    local face
    for face in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "Microsoft Sans Serif" "MS Sans Serif"; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
        /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1
    done
    wineserver -w
    touch "$WINEPREFIX/.lcdwall-fontlink"
  fi
  wineserver -w
}
