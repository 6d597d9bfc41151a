#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tray on a desktop that has one (trayer): minimizing hides the window in
# the tray, a click on the icon brings it back; with "OnExit minimize to
# system tray" set, closing writes the settings and hides the window, and a
# second start brings it back. An editor minimized from its title bar does
# not leave the main window in the tray. While the preferences dialog or an editor is
# open, the icon and its menu still take clicks: a click brings the dialog
# forward, the menu's "Add Note" opens no second editor, a second start
# ends, and "Exit" ends the program without asking about the open note.
set -euo pipefail
binary=$1
command -v trayer >/dev/null || { echo "SKIP: trayer is not installed"; exit 77; }
source "$(dirname "$0")/lib.sh"

# A tray at the bottom right corner of the 1280x900 screen.
trayer --edge bottom --align right --widthtype pixel --width 48 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
icon_x=1268; icon_y=888

cd "$app"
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

# The icon's own window inside trayer, and the tray menu's window once open.
icon_window() {
  for id in $(xdotool search --onlyvisible --class Quillbox 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = Quillbox ] || continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$WIDTH" -le 48 ] && { echo "$id"; return 0; }
  done
  return 1
}
click_icon() { # button
  local icon
  icon=$(icon_window) || fail "no tray icon is shown"
  xdotool mousemove --window "$icon" 11 11 click "$1"
}
wait_tray_menu() {
  for _ in $(seq 1 30); do
    for id in $(xdotool search --onlyvisible --class Quillbox 2>/dev/null); do
      [ "$(xdotool getwindowname "$id")" = Quillbox ] || continue
      eval "$(xdotool getwindowgeometry --shell "$id")"
      [ "$WIDTH" -gt 48 ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
editors() { xdotool search --onlyvisible --name '^Edit - Quillbox$' 2>/dev/null | wc -l; }
# Another program's window over everything, active.
cover() {
  xmessage -geometry 900x600+100+100 "another program" >/dev/null 2>&1 &
  pids+=($!)
  local other
  other=$(wait_window xmessage 10) || fail "xmessage did not open"
  xdotool windowactivate --sync "$other" 2>/dev/null || xdotool windowfocus --sync "$other"
  sleep 0.3
  [ "$(xdotool getactivewindow)" = "$other" ] || fail "the other program's window is not active"
  echo "$other"
}

# The preferences dialog open: minimizing the window takes the dialog along
# into the tray; a click on the icon brings both back, the dialog in front.
main=$(wait_window "Quillbox v1.3" 10) || fail "the main window is not shown"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+s; sleep 0.4; xdotool key p
prefs=$(wait_window "Preferences - Quillbox" 10) || fail "Alt+S, P opened no preferences dialog"
sleep 0.3
xdotool windowminimize "$main"
wait_gone "Quillbox v1.3" 10 || fail "minimizing with the preferences open did not hide the window"
sleep 0.5
click_icon 1
wait_window "Quillbox v1.3" 10 >/dev/null || fail "a click on the icon did not bring the window back"
wait_window "Preferences - Quillbox" 10 >/dev/null || fail "the preferences dialog did not come back with the window"
sleep 0.5
[ "$(xdotool getactivewindow)" = "$prefs" ] || fail "the preferences dialog is not in front"
xdotool key alt+F4
wait_gone "Preferences - Quillbox" 10 || fail "Alt+F4 did not close the preferences dialog"

# The editor minimized from its title bar takes the main window along into
# the tray (window managers minimize a window with its dialogs); once the
# editor closes, the main window is back on the desktop, active.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key ctrl+n
editor=$(wait_window "Edit - Quillbox" 10) || fail "Ctrl+N opened no editor"
sleep 0.5
xdotool windowminimize "$editor"
sleep 1
editor=$(wait_window "Edit - Quillbox" 10) || fail "the editor stayed minimized"
xdotool windowactivate --sync "$editor" 2>/dev/null || xdotool windowfocus --sync "$editor"
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"
wait_window "Quillbox v1.3" 10 >/dev/null || fail "the main window stayed in the tray after the minimized editor closed"
sleep 0.5
[ "$(xdotool getactivewindow getwindowname)" = "Quillbox v1.3" ] || fail "the main window is not active after the editor closed"

# An editor opened from the tray's menu, over the window hidden in the tray.
xdotool windowminimize "$main"
wait_gone "Quillbox v1.3" 10 || fail "minimizing did not hide the window"
sleep 0.5
click_icon 3
wait_tray_menu >/dev/null || fail "a right click on the icon opened no menu"
xdotool key Down Down Return # Add Note
editor=$(wait_window "Edit - Quillbox" 10) || fail "the tray menu's Add Note opened no editor"
sleep 0.5
xdotool search --onlyvisible --name '^Quillbox v1.3$' >/dev/null && fail "the main window came out of the tray"
xdotool type --delay 40 "not saved"

# A click on the icon brings the editor forward.
other=$(cover)
click_icon 1
sleep 0.7
[ "$(xdotool getactivewindow)" = "$editor" ] || fail "a click on the icon did not bring the editor forward"

# The menu opens; its Add Note opens no second editor.
click_icon 3
wait_tray_menu >/dev/null || fail "with the editor open, a right click on the icon opened no menu"
xdotool key Down Down Return
sleep 1
[ "$(editors)" = 1 ] || fail "Add Note opened a second editor"

# A second start ends and brings the editor forward.
xdotool windowactivate --sync "$other" 2>/dev/null || true
code=0
timeout 20 "$app/Quillbox" || code=$?
[ "$code" -eq 0 ] || fail "with the editor open, the second start ended with $code"
sleep 0.7
[ "$(xdotool getactivewindow)" = "$editor" ] || fail "the second start did not bring the editor forward"

# The menu's Exit, its bottom item, clicked: the program ends without asking.
click_icon 3
menu=$(wait_tray_menu) || fail "with the editor open, a right click on the icon opened no menu"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $(( X + WIDTH / 2 )) $(( Y + HEIGHT - 10 )) click 1
for _ in $(seq 1 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the tray menu's Exit did not end the program"
wait "$first" || fail "the program ended with an error"
[ ! -e "$app/Notes/Default/Index.txt" ] || ! grep -q . "$app/Notes/Default/Index.txt" || fail "the open note was saved"
echo "PASS"
