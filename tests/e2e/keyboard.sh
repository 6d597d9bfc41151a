#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keyboard on a real desktop: at start the list has the focus and no row
# is selected; Home selects the top row and Enter opens its note; once the
# editor is closed, Del still acts on that note; Alt+F then A adds a note.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

cd "$app"
mkdir -p Notes/Default
printf 'Default\r\n' > Notes/Index.txt
printf '1:one\r\n2:two\r\n3:three\r\n' > Notes/Default/Index.txt
for n in 1 2 3; do printf '\357\273\277body %s' "$n" > "Notes/Default/$n"; done

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.5

# Home, Enter: the top row's note (three, id 3) opens; a change is saved to it.
xdotool key Home Return
editor=$(wait_window "Edit - Quillbox" 10) || fail "Home, Enter opened no editor"
xdotool windowactivate --sync "$editor" 2>/dev/null || true
sleep 0.3
xdotool type --delay 40 "X"
xdotool key ctrl+s
sleep 0.5
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"
printf '\357\273\277Xbody 3' > "$root/expected"
cmp -s "$root/expected" Notes/Default/3 || fail "Home, Enter did not open the top row's note"

# The note stays selected: Del asks about it (answered No).
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key Delete
wait_window "Confirm" 10 >/dev/null || fail "Del after closing the editor asked nothing"
xdotool key n
wait_gone "Confirm" 10 || fail "No did not close the question"

# Alt+F, A: File > Add note.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f; sleep 0.4; xdotool key a
wait_window "Edit - Quillbox" 10 >/dev/null || fail "Alt+F, A opened no editor"
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the new note's editor"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f; sleep 0.4; xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
[ "$(cat Notes/Default/Index.txt)" = $'1:one\r\n2:two\r\n3:three\r' ] || fail "the note index changed"
echo "PASS"
