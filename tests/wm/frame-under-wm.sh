#!/usr/bin/env bash
# The panel under a reparenting window manager (openbox) on an Xvfb of its
# own: its outer frame, title bar included, is 495 x 556 at 453,128; on a
# screen too small for that it stays on the screen.
#   frame-under-wm.sh BUILD/lcdwall
set -euo pipefail
lcdwall=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$lcdwall" "$work/lcdwall"
cp -r "$(dirname "$lcdwall")/UserLogo" "$work/UserLogo"

# Prints "x y width height" of the panel's outer frame, as the window
# manager framed it, on a screen of the given size, once it is the expected
# one or after five seconds.
outer_frame() {
  xvfb-run -a -s "-screen 0 $1x24" bash -c '
    openbox >/dev/null 2>&1 &
    # The panel starts once the manager runs (it names itself on the root
    # window): on a busy machine openbox may take longer than a second.
    for _ in $(seq 1 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
    QT_QPA_PLATFORM=xcb "$0/lcdwall" >/dev/null 2>&1 &
    panel=$!
    # On a busy machine (the other tests run beside this one) the panel
    # may take many seconds to start and be framed.
    for _ in $(seq 1 400); do
      id=$(xwininfo -root -tree 2>/dev/null | awk "/\"LCD Wall Control\"/ {print \$1; exit}")
      [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q = && break
      sleep 0.1
    done
    # The panel fits its frame once the manager has framed it: wait until
    # the outer frame is what is expected, or report it as it stands then.
    frame="no framed window"
    for _ in $(seq 1 50); do
      extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep = | sed "s/.*= //; s/,//g")
      if [ -z "$extents" ]; then sleep 0.1; continue; fi
      read -r left right top bottom <<<"$extents"
      info=$(xwininfo -id "$id")
      x=$(awk "/Absolute upper-left X/ {print \$4}" <<<"$info")
      y=$(awk "/Absolute upper-left Y/ {print \$4}" <<<"$info")
      w=$(awk "/^ *Width/ {print \$2}" <<<"$info")
      h=$(awk "/^ *Height/ {print \$2}" <<<"$info")
      frame="$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
      [ "$frame" = "$1" ] && break
      sleep 0.1
    done
    echo "$frame"
    kill $panel
  ' "$work" "$2"
}

status=0
expect() {  # screen, expected frame, what
  local got
  got=$(timeout 90 bash -c "$(declare -f outer_frame); work='$work'; outer_frame $1 '$2'")
  if [ "$got" = "$2" ]; then
    echo "ok: $3: $got"
  else
    echo "FAILED: $3: outer frame $got, expected $2"
    status=1
  fi
}
expect 1280x800 "453 128 495 556" "designed place and size under openbox"
expect 640x480 "145 0 495 480" "moved and shrunk to stay on a 640 x 480 screen"
exit "$status"
