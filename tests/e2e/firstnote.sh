#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# First start in an empty folder, Ctrl+N, a title and a body, Ctrl+S, Escape,
# File > Exit; then the note file, the note index and the settings file are
# checked byte for byte: the store and the settings are beside the program,
# though it was started from another working folder, which stays empty. Then
# a second start hands over and exits 0.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

cd "$work"
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.3

add_note "Groceries" "milk" "eggs"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
wait "$first" || fail "the program ended with an error"

expect_bytes() { # file, printf format
  printf "$2" > "$root/expected"
  cmp -s "$root/expected" "$1" || { echo "--- $1:"; od -c "$1" | head -20; fail "unexpected bytes in $1"; }
}
expect_bytes "$app/Notes/Index.txt" 'Default\r\n'
expect_bytes "$app/Notes/Default/Index.txt" '1:Groceries\r\n'
expect_bytes "$app/Notes/Default/1" '\357\273\277milk\r\neggs'
[ -z "$(ls -A "$work")" ] || fail "files in the working folder: $(ls -A "$work")"
sed -E 's/^(MTop|MLeft|MHeight|MWidth)=-?[0-9]+\r$/\1=N\r/' "$app/Quillbox.ini" > "$root/ini"
expect_bytes "$root/ini" '[General]\r\nRememberMWS=0\r\nRememberMWP=0\r\nMinimizeST=0\r\nRememberEWS=0\r\nRememberEWP=0\r\nDefaultDir=Notes\\\r\nActiveGroup=0\r\nMTop=N\r\nMLeft=N\r\nMHeight=N\r\nMWidth=N\r\nWindowState=0\r\n[Editor]\r\nEditorFontSize=11\r\nAutoSave=0\r\nWordWrap=1\r\n'

# A second start hands over to the first and ends with 0.
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open again"
xdotool windowminimize --sync "$main" 2>/dev/null || true
sleep 0.5
second_start_brings_back "the first window did not come back"
kill -0 "$first" || fail "the first copy is gone"
echo "PASS"
