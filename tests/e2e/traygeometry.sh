#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's geometry through the tray, on a desktop that has one
# (trayer): maximized with a double click on the title bar, minimized to the
# tray and ended with the tray menu's Exit, the program stores the outer
# rectangle of the normal window (its frame included: a hidden window no
# longer reports its frame, and openbox draws a maximized window's thinner)
# and that it was maximized; the next start shows it so.
set -euo pipefail
binary=$1
command -v trayer >/dev/null || { echo "SKIP: trayer is not installed"; exit 77; }
command -v xwininfo >/dev/null || { echo "SKIP: x11-utils is not installed"; exit 77; }
source "$(dirname "$0")/lib.sh"

trayer --edge bottom --align right --widthtype pixel --width 48 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1

cd "$app"
ini=$app/Quillbox.ini
printf '[General]\r\nRememberMWS=1\r\nRememberMWP=1\r\nMTop=120\r\nMLeft=90\r\nMHeight=600\r\nMWidth=900\r\nWindowState=0\r\n' > "$ini"
stored() { tr -d '\r' < "$ini" | awk -F= '/^(MWidth|MHeight|MLeft|MTop|WindowState)=/ {printf "%s=%s ", $1, $2}'; }

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
sleep 1.5

# A double click on the title bar, above the client area, maximizes.
cx=$(xwininfo -id "$main" | awk -F: '/Absolute upper-left X/ {gsub(/ /,"",$2); print $2}')
cy=$(xwininfo -id "$main" | awk -F: '/Absolute upper-left Y/ {gsub(/ /,"",$2); print $2}')
xdotool mousemove $(( cx + 300 )) $(( cy - 8 )) click --repeat 2 --delay 80 1
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" -ge 1200 ] || fail "a double click on the title bar did not maximize the window (width $WIDTH)"

xdotool windowminimize "$main"
wait_gone "Quillbox v1.3" 10 || fail "minimizing did not hide the window in the tray"
sleep 0.5

# The tray menu's Exit, its bottom item.
icon=""
for id in $(xdotool search --onlyvisible --class Quillbox 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$WIDTH" -le 48 ] && icon=$id
done
[ -n "$icon" ] || fail "no tray icon is shown"
xdotool mousemove --window "$icon" 11 11 click 3
menu=""
for _ in $(seq 1 30); do
  for id in $(xdotool search --onlyvisible --class Quillbox 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$WIDTH" -gt 48 ] && menu=$id
  done
  [ -n "$menu" ] && break
  sleep 0.1
done
[ -n "$menu" ] || fail "a right click on the icon opened no menu"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 10 )) click 1
for _ in $(seq 1 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the tray menu's Exit did not end the program"
[ "$(stored)" = "MTop=120 MLeft=90 MHeight=600 MWidth=900 WindowState=1 " ] \
  || fail "maximize, the tray and Exit stored $(stored)"

# The next start opens maximized.
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open again"
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" -ge 1200 ] || fail "the next start did not open maximized (width $WIDTH)"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f; sleep 0.4; xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
echo "PASS"
