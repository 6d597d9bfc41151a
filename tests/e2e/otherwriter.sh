#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Another program appends a note to the index while Quillbox runs; Quillbox
# then saves a new note: the other program's note stays listed, and the new
# note takes the next id after it.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

cd "$app"
mkdir -p Notes/Default
printf 'Default\r\n' > Notes/Index.txt
printf '1:First\r\n' > Notes/Default/Index.txt
printf '\357\273\277one' > Notes/Default/1

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.5

# The other program: a note file, then its line appended to the index.
printf '\357\273\277two' > Notes/Default/2
printf '2:From script\r\n' >> Notes/Default/Index.txt
sleep 1

add_note "Mine" "mine"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"

printf '1:First\r\n2:From script\r\n3:Mine\r\n' > "$root/expected"
cmp -s "$root/expected" Notes/Default/Index.txt || { od -c Notes/Default/Index.txt; fail "the index lost the other program's note"; }
printf '\357\273\277two' > "$root/expected"
cmp -s "$root/expected" Notes/Default/2 || fail "the other program's note file changed"
printf '\357\273\277mine' > "$root/expected"
cmp -s "$root/expected" Notes/Default/3 || fail "the new note's file is wrong"
echo "PASS"
