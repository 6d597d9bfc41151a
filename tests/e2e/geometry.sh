#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remembered window sizes and positions under a window manager that draws a
# frame (openbox): the outer size and position written at exit are the ones
# restored at the next start, so that start/exit cycles leave them as they
# are; the 700-pixel minimum is an outer width; a window whose position is not
# remembered is centred by its outer size. The editor keeps its remembered
# outer size from one note to the next.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
command -v xwininfo >/dev/null && command -v xprop >/dev/null || { echo "SKIP: x11-utils is not installed"; exit 77; }

cd "$app"
ini=$app/Quillbox.ini

key() { # key name: its value in the settings file
  local v
  v=$(grep -a "^$1=" "$ini" | head -n1 | tr -d '\r') || true
  echo "${v#*=}"
}
# The window's outer rectangle: its client area grown by the frame the window
# manager reports. Prints "left top width height".
outer_rect() { # window id
  local x y w h l r t b
  eval "$(xwininfo -id "$1" | awk -F: '
    /Absolute upper-left X/ {gsub(/ /,"",$2); print "x=" $2}
    /Absolute upper-left Y/ {gsub(/ /,"",$2); print "y=" $2}
    /^ *Width/ {gsub(/ /,"",$2); print "w=" $2}
    /^ *Height/ {gsub(/ /,"",$2); print "h=" $2}')"
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Starts the program, waits until the window has settled, prints its outer
# rectangle, and ends it with File > Exit.
cycle() {
  QT_QPA_PLATFORM=xcb "$app/Quillbox" &
  local pid=$!; pids+=($pid)
  local main
  main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
  sleep 1.5
  outer_rect "$main" > "$root/rect"
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key alt+f; sleep 0.4; xdotool key x
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "File > Exit did not end the program"
  return 0
}

# Size and position remembered: three cycles keep them, and the window shows
# them as its outer rectangle.
printf '[General]\r\nRememberMWS=1\r\nRememberMWP=1\r\nMinimizeST=0\r\nRememberEWS=1\r\nRememberEWP=1\r\nDefaultDir=Notes\\\r\nActiveGroup=0\r\nMTop=120\r\nMLeft=90\r\nMHeight=600\r\nMWidth=900\r\nWindowState=0\r\n' > "$ini"
for n in 1 2 3; do
  cycle
  read -r left top width height < "$root/rect"
  [ "$width $height" = "900 600" ] || fail "start $n showed an outer size of ${width}x$height, not 900x600"
  [ "$left $top" = "90 120" ] || fail "start $n showed the window at $left,$top, not 90,120"
  got="$(key MWidth)x$(key MHeight)+$(key MLeft)+$(key MTop)"
  [ "$got" = "900x600+90+120" ] || fail "after start $n the settings hold $got, not 900x600+90+120"
done

# A remembered width below the minimum: the window is 700 pixels wide outside,
# and stays so.
sed -i 's/^MWidth=900\r$/MWidth=500\r/' "$ini"
for n in 1 2; do
  cycle
  read -r left top width height < "$root/rect"
  [ "$width" = 700 ] || fail "a width of 500 gave an outer width of $width, not 700 (start $n)"
  [ "$(key MWidth)x$(key MHeight)" = "700x600" ] || fail "after start $n the settings hold $(key MWidth)x$(key MHeight), not 700x600"
done

# The position not remembered: the outer rectangle is centred on the screen.
sed -i 's/^RememberMWP=1\r$/RememberMWP=0\r/; s/^MWidth=700\r$/MWidth=1000\r/' "$ini"
cycle
read -r left top width height < "$root/rect"
[ "$width $height" = "1000 600" ] || fail "the centred window's outer size is ${width}x$height, not 1000x600"
[ "$left $top" = "140 150" ] || fail "the window was not centred by its outer size: at $left,$top, not 140,150"

# The editor: a remembered outer size and position stay the same from one
# note to the next.
grep -q $'^\\[Editor\\]\r$' "$ini" || fail "the settings have no [Editor] section"
sed -i 's/^\[Editor\]\r$/[Editor]\r\nETop=50\r\nELeft=60\r\nEHeight=500\r\nEWidth=800\r/' "$ini"
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
pid=$!; pids+=($pid)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
sleep 1
for n in 1 2 3; do
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key ctrl+n
  editor=$(wait_window "Edit - Quillbox" 10) || fail "Ctrl+N opened no editor (time $n)"
  sleep 1
  read -r left top width height < <(outer_rect "$editor")
  [ "$width $height" = "800 500" ] || fail "editor $n showed an outer size of ${width}x$height, not 800x500"
  [ "$left $top" = "60 50" ] || fail "editor $n showed at $left,$top, not 60,50"
  xdotool key Escape
  wait_gone "Edit - Quillbox" 10 || fail "Escape did not close editor $n"
  got="$(key EWidth)x$(key EHeight)+$(key ELeft)+$(key ETop)"
  [ "$got" = "800x500+60+50" ] || fail "after editor $n the settings hold $got, not 800x500+60+50"
done
echo "PASS"
