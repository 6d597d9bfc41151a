#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The search in the notes' text: the button beside the search box switches
# from titles only to titles and text, a word that stands only in a note's
# body then finds the note, and the note opens from the list. The choice is
# kept in the settings file.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
command -v xclip >/dev/null || { echo "SKIP: xclip is not installed"; exit 77; }

cd "$app"
mkdir -p Notes/Default
printf 'Default\r\n' > Notes/Index.txt
printf '1:Groceries\r\n2:Holiday plans\r\n3:Meeting\r\n' > Notes/Default/Index.txt
printf 'milk and bread' > Notes/Default/1
printf 'Visit the old quarry near Zermatt' > Notes/Default/2
printf 'agenda' > Notes/Default/3

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"

# Titles only: the body's word finds nothing, and a double click on the
# empty list opens nothing.
xdotool mousemove $(( X + WIDTH - 200 )) $(( Y + 27 )) click 1
sleep 0.3
xdotool type --delay 60 quarry
sleep 0.5
xdotool mousemove $(( X + 150 )) $(( Y + 70 )) click --repeat 2 --delay 80 1
sleep 1
xdotool search --onlyvisible --name '^Edit - Quillbox$' >/dev/null 2>&1 && fail "titles only found a word of a body"

# The button right of the search box, then "Titles and text" in its menu.
xdotool mousemove $(( X + WIDTH - 44 )) $(( Y + 27 )) click 1
sleep 0.7
xdotool key Down Down Return
sleep 1
grep -q '^SearchText=1' "$app/Quillbox.ini" || { cat "$app/Quillbox.ini"; fail "the choice was not kept in the settings file"; }

# The list shows the note whose body holds the word; it opens.
xdotool mousemove $(( X + 150 )) $(( Y + 70 )) click --repeat 2 --delay 80 1
editor=$(wait_window "Edit - Quillbox" 10) || fail "the body's word found no note to open"
sleep 0.5
printf '' | xclip -selection clipboard
xdotool key ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "Visit the old quarry near Zermatt" ] || fail "another note opened: $(xclip -o -selection clipboard)"
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"

# Kept for the next start: a new word is found at once.
kill "$first"; wait "$first" 2>/dev/null || true
printf 'the word zeppelin' > Notes/Default/3
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
second=$!; pids+=($second)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open again"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $(( X + WIDTH - 250 )) $(( Y + 27 )) click 1
sleep 0.3
xdotool type --delay 60 zeppelin
sleep 1
xdotool mousemove $(( X + 150 )) $(( Y + 70 )) click --repeat 2 --delay 80 1
wait_window "Edit - Quillbox" 10 >/dev/null || fail "after a restart the body's word found nothing"
sleep 0.3
printf '' | xclip -selection clipboard
xdotool key ctrl+a ctrl+c
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "the word zeppelin" ] || fail "after a restart another note opened"
echo "PASS"
