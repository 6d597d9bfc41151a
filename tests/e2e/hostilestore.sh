#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A hand-edited group index whose lines try to leave the store: an empty
# line, "..", "../../escaped", an absolute path, "CON" and a 300-byte name,
# then a normal group. The program tells the unusable lines once ("Info"),
# a new note is saved (Ctrl+N, a body, a title, Ctrl+S, Escape) and the
# program ends (File > Exit). A listing of the whole temporary tree with each
# file's SHA-256, before and after, shows that only the normal group's folder
# and the settings file were created or changed (and the mark of the run's
# clean end in the store root): nothing else was created,
# changed or deleted, the group index included.
#
# Then files that would hang a reader: the group's note index as a named
# pipe, then a note file as one (opened with Home, Enter), then the settings
# file as one. Each time the program says so in an error message
# ("Quillbox"), the window shows and still answers: File > Exit ends it.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

cd "$app"
mkdir -p Notes "$root/escaped" "$root/absolute"
long=$(printf 'n%.0s' $(seq 1 300))
printf '\r\n..\r\n../../escaped\r\n%s\r\nCON\r\n%s\r\nDefault\r\n' "$root/absolute" "$long" > Notes/Index.txt
# What lies where the hostile lines point: it must stay as it is.
printf 'keep\r\n' > "$root/escaped/Index.txt"
printf 'keep\r\n' > "$root/absolute/Index.txt"
printf 'keep' > "$root/escaped/1"

# Every folder, file and link below $root with its type, mode and, for a
# file, its SHA-256; the X server's and the program's runtime folders ($run,
# $tmp: sockets and locks) aside.
listing() {
  (cd "$root" && find . \( -path ./run -o -path ./tmp \) -prune -o -printf '%y %m %p\n' | sort
   cd "$root" && find . \( -path ./run -o -path ./tmp \) -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
}
listing > "$TMPDIR/before.txt"

QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
info=$(wait_window "Info" 20) || fail "no message named the unusable lines of the group index"
xdotool windowactivate --sync "$info" 2>/dev/null || xdotool windowfocus --sync "$info"
sleep 0.3
xdotool key Return
wait_gone "Info" 10 || fail "Return did not close the message"
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.3

xdotool key --clearmodifiers ctrl+n
editor=$(wait_window "Edit - Quillbox" 10) || fail "Ctrl+N opened no editor"
xdotool windowactivate --sync "$editor" 2>/dev/null || true
sleep 0.3
xdotool type --delay 60 "safe"
eval "$(xdotool getwindowgeometry --shell "$editor")"
xdotool mousemove --window "$editor" $(( WIDTH / 2 )) 20 click 1
sleep 0.2
xdotool type --delay 60 "Hostile"
xdotool key ctrl+s
sleep 0.5
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
wait "$first" || fail "the program ended with an error"

listing > "$TMPDIR/after.txt"
# What may differ: the normal group's folder, the settings file and the
# mark a run that ended cleanly leaves in the store root.
changed=$(diff "$TMPDIR/before.txt" "$TMPDIR/after.txt" | grep '^[<>]' \
  | grep -vE '^[<>] ([a-z] [0-7]+|[0-9a-f]{64}) +\./(app/Notes/Default(/.*)?|app/Notes/\.quillbox-closed|app/Quillbox\.ini)$' || true)
[ -z "$changed" ] || { echo "$changed"; fail "files outside the normal group's folder were created, changed or deleted"; }

# The note is in the normal group.
printf '1:Hostile\r\n' | cmp -s - "$app/Notes/Default/Index.txt" || { od -c "$app/Notes/Default/Index.txt"; fail "the note is not listed in Default"; }
printf '\357\273\277safe' | cmp -s - "$app/Notes/Default/1" || fail "the note's file in Default is not what was typed"

# Starts the program, answers the message about the unusable lines of the
# group index, and returns the main window.
start_past_info() {
  QT_QPA_PLATFORM=xcb "$app/Quillbox" &
  first=$!; pids+=($first)
  info=$(wait_window "Info" 20) || fail "$1: no message named the unusable lines of the group index"
  xdotool windowactivate --sync "$info" 2>/dev/null || xdotool windowfocus --sync "$info"
  sleep 0.3
  xdotool key Return
  wait_gone "Info" 10 || fail "$1: Return did not close the message"
}
# Answers the error message that must be showing.
answer_error() {
  local box
  box=$(wait_window "Quillbox" 20) || fail "$1: no error message"
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  sleep 0.3
  xdotool key Return
  wait_gone "Quillbox" 10 || fail "$1: Return did not close the error message"
}
# File > Exit must end the program.
exit_program() {
  local main
  main=$(wait_window "Quillbox v1.3" 20) || fail "$1: the main window did not show"
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  sleep 0.3
  xdotool key alt+f
  sleep 0.4
  xdotool key x
  for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$first" 2>/dev/null && fail "$1: File > Exit did not end the program"
  wait "$first" || fail "$1: the program ended with an error"
}

# The note index is a named pipe: said at start, and the window shows.
cd "$app"
mv Notes/Default/Index.txt "$root/index"
mkfifo Notes/Default/Index.txt
start_past_info "pipe as the note index"
answer_error "pipe as the note index"
exit_program "pipe as the note index"
[ -p Notes/Default/Index.txt ] || fail "the pipe in place of the note index was replaced"

# A note file is a named pipe: opening it says so, and no editor opens.
rm Notes/Default/Index.txt
mv "$root/index" Notes/Default/Index.txt
mv Notes/Default/1 "$root/note"
mkfifo Notes/Default/1
start_past_info "pipe as a note file"
main=$(wait_window "Quillbox v1.3" 20) || fail "pipe as a note file: the main window did not show"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.5
xdotool key Home Return
answer_error "pipe as a note file"
wait_gone "Edit - Quillbox" 1 || fail "an editor opened on the pipe"
exit_program "pipe as a note file"

# The settings file is a named pipe: the start says so before anything
# else and goes on with the defaults; File > Exit says that the settings
# are not written and ends; the pipe stays.
rm Notes/Default/1
mv "$root/note" Notes/Default/1
mv Quillbox.ini "$root/ini"
mkfifo Quillbox.ini
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
answer_error "pipe as the settings file, at the start"
info=$(wait_window "Info" 20) || fail "pipe as the settings file: no message named the unusable lines of the group index"
xdotool windowactivate --sync "$info" 2>/dev/null || xdotool windowfocus --sync "$info"
sleep 0.3
xdotool key Return
wait_gone "Info" 10 || fail "pipe as the settings file: Return did not close the message"
main=$(wait_window "Quillbox v1.3" 20) || fail "pipe as the settings file: the main window did not show"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key alt+f
sleep 0.4
xdotool key x
answer_error "pipe as the settings file, at the exit"
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "pipe as the settings file: File > Exit did not end the program"
wait "$first" || fail "pipe as the settings file: the program ended with an error"
[ -p Quillbox.ini ] || fail "the pipe in place of the settings file was replaced"
echo "PASS"
