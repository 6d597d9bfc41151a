#!/usr/bin/env bash
# The tray on a desktop that has one (trayer): minimizing hides the window in
# the tray, a click on the icon brings it back; with "OnExit minimize to
# system tray" set, closing writes the settings and hides the window, and a
# second start brings it back.
set -euo pipefail
binary=$1
command -v trayer >/dev/null || { echo "SKIP: trayer is not installed"; exit 77; }
source "$(dirname "$0")/lib.sh"

# A tray at the bottom right corner of the 1280x900 screen.
trayer --edge bottom --align right --widthtype pixel --width 48 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
icon_x=1268; icon_y=888

cd "$work"
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
sleep 0.5

xdotool windowminimize "$main"
wait_gone "Quillbox v1.3" 10 || fail "minimizing did not hide the window"
sleep 0.5
xdotool mousemove $icon_x $icon_y click 1
wait_window "Quillbox v1.3" 10 >/dev/null || fail "a click on the tray icon did not bring the window back"

# Close to the tray: the preference is read at start, so start again with it.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f; sleep 0.4; xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
sed -i 's/^MinimizeST=0\r$/MinimizeST=1\r/' "$app/Quillbox.ini"
grep -q $'^MinimizeST=1\r$' "$app/Quillbox.ini" || fail "no MinimizeST key to set"

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open again"
sleep 0.5
rm -f "$app/Quillbox.ini"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+F4
wait_gone "Quillbox v1.3" 10 || fail "closing did not hide the window in the tray"
kill -0 "$first" || fail "closing ended the program"
[ -f "$app/Quillbox.ini" ] || fail "closing did not write the settings"
grep -q $'^MinimizeST=1\r$' "$app/Quillbox.ini" || fail "the settings lost MinimizeST"

second_start_brings_back "a second start did not bring the window back from the tray"
echo "PASS"
