#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole session from the keyboard alone, no mouse event: search, open the
# top hit, edit and save, find (Ctrl+F, Enter, F3), move the note to another
# group through the list's menu (the Menu key), switch groups (Ctrl+Page Down),
# delete, undo the delete, the preferences dialog, and File > Exit. After
# every window that closes, the keys must reach the window below it without
# help: the script activates the main window once, at the start.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

cd "$app"
mkdir -p Notes/Default Notes/Work
printf 'Default\r\nWork\r\n' > Notes/Index.txt
printf '1:alpha\r\n2:beta\r\n3:gamma\r\n' > Notes/Default/Index.txt
for n in 1 2 3; do printf '\357\273\277body %s' "$n" > "Notes/Default/$n"; done
printf '1:work one\r\n' > Notes/Work/Index.txt
printf '\357\273\277work body' > Notes/Work/1

# The name of the window that has the keyboard now, once it settles on the
# expected one.
expect_active() { # window name, what was done
  local name=""
  for _ in $(seq 1 50); do
    name=$(xdotool getactivewindow getwindowname 2>/dev/null || true)
    [ "$name" = "$1" ] && return 0
    sleep 0.1
  done
  fail "after $2 the active window is \"$name\", not \"$1\""
}
index() { tr -d '\r' < "Notes/$1/Index.txt" | tr '\n' '|'; }
bom=$'\357\273\277'
body_is() { # note file, expected text, what was done
  printf '%s%s' "$bom" "$2" > "$root/expected"
  cmp -s "$root/expected" "$1" || fail "after $3 $1 holds \"$(tail -c +4 "$1")\", not \"$2\""
}

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
expect_active "Quillbox v1.3" "the start"
sleep 0.3

# Search: Ctrl+F to the box, the text, Enter opens the top hit.
xdotool key ctrl+f
xdotool type --delay 60 "bet"
sleep 0.3
xdotool key Return
wait_window "Edit - Quillbox" 10 >/dev/null || fail "Enter in the search box opened no editor"
expect_active "Edit - Quillbox" "Enter in the search box"

# Edit and save: the caret stands at the start of the body.
xdotool type --delay 60 "X"
xdotool key ctrl+s
sleep 0.5
body_is Notes/Default/2 "Xbody 2" "typing X and Ctrl+S in the editor"

# Find: Ctrl+F opens the dialog; Enter finds; a second Enter finds again
# (there is no second match: a beep) and types nothing over the match;
# Escape closes the dialog and the body has the match selected.
xdotool key ctrl+f
wait_window "Find" 10 >/dev/null || fail "Ctrl+F in the body opened no find dialog"
expect_active "Find" "Ctrl+F in the body"
xdotool type --delay 60 "body"
xdotool key Return
sleep 0.3
expect_active "Find" "Find Next"
xdotool key Return
sleep 0.3
xdotool key Escape
wait_gone "Find" 10 || fail "Escape did not close the find dialog"
expect_active "Edit - Quillbox" "closing the find dialog"
xdotool type --delay 60 "BODY"
xdotool key ctrl+s
sleep 0.5
body_is Notes/Default/2 "XBODY 2" "Find Next, Enter again and typing over the match"

# F3 from the start of the body finds the find text again (case ignored).
xdotool key ctrl+Home F3
sleep 0.3
xdotool type --delay 60 "Body"
xdotool key ctrl+s
sleep 0.5
body_is Notes/Default/2 "XBody 2" "F3 and typing over the match"

# Escape closes the editor; the main window has the keys again.
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"
expect_active "Quillbox v1.3" "closing the editor"

# Escape empties the search box; Tab goes on to the list, where the opened
# note is still selected; the Menu key (X11 follows it with a menu request
# of its own: one menu opens, at the row), Down three times to Move to
# Group, Right opens it on Work (the active group cannot be chosen), Enter
# moves. Shift+F10 opens the same menu (the widget tests).
xdotool key Escape
sleep 0.3
xdotool key Tab
sleep 0.2
xdotool key Menu
sleep 0.5
xdotool key Down Down Down Right
sleep 0.5
xdotool key Return
sleep 0.8
[ "$(index Default)" = "1:alpha|3:gamma|" ] || fail "Move to Group left Default's index as $(index Default)"
[ "$(index Work)" = "1:work one|2:beta|" ] || fail "Move to Group left Work's index as $(index Work)"
expect_active "Quillbox v1.3" "Move to Group"

# Ctrl+Page Down: the group Work. Home selects its top row (beta, the note
# just moved there), Del asks, Y deletes it.
xdotool key ctrl+Next
sleep 0.5
xdotool key Home Delete
wait_window "Confirm" 10 >/dev/null || fail "Del in Work asked nothing"
expect_active "Confirm" "Del"
xdotool key y
wait_gone "Confirm" 10 || fail "Y did not answer the question"
sleep 0.5
[ "$(index Work)" = "1:work one|" ] || fail "Del in Work left its index as $(index Work)"
expect_active "Quillbox v1.3" "the delete"

# Ctrl+Z in the list brings it back.
xdotool key ctrl+z
sleep 0.5
[ "$(index Work)" = "1:work one|2:beta|" ] || fail "Ctrl+Z left Work's index as $(index Work)"
body_is Notes/Work/2 "XBody 2" "the undone delete"

# Preferences: Alt+S, P; Space sets the first box ("Remember window
# position"); Shift+Tab goes round to OK, Enter presses it.
xdotool key alt+s
sleep 0.4
xdotool key p
wait_window "Preferences - Quillbox" 10 >/dev/null || fail "Alt+S, P opened no preferences dialog"
expect_active "Preferences - Quillbox" "Alt+S, P"
xdotool key space shift+Tab Return
wait_gone "Preferences - Quillbox" 10 || fail "Enter on OK did not close the preferences dialog"
expect_active "Quillbox v1.3" "closing the preferences dialog"

# File > Exit stores the settings: the group switched to and the preference.
xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
grep -q $'^ActiveGroup=1\r$' Quillbox.ini || fail "the settings do not hold the group Work as active"
grep -q $'^RememberMWP=1\r$' Quillbox.ini || fail "the settings do not hold the preference set with Space"
echo "PASS"
