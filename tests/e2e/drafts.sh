#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Typed text survives a kill: a note is opened and typed into, the program
# is killed with SIGKILL, the next start offers the draft, Restore brings the
# text back into the editor, Ctrl+S saves it. Then SIGTERM: the program ends
# as File > Exit does (settings written), the text typed a moment before in
# a draft. With $SHOTS set, screenshots of the offer go there.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

cd "$app"
mkdir -p Notes/Default
printf 'Default\r\n' > Notes/Index.txt
printf '1:Groceries\r\n' > Notes/Default/Index.txt
printf '\357\273\277milk' > Notes/Default/1

start() {
  QT_QPA_PLATFORM=xcb "$app/Quillbox" &
  running=$!; pids+=($running)
  main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
}
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; sleep 0.3; }
# Opens note 1 and types at the end of its text.
type_into_note() { # text
  activate "$main"
  xdotool key Home Return
  editor=$(wait_window "Edit - Quillbox" 10) || fail "Enter opened no editor"
  activate "$editor"
  xdotool key ctrl+End
  xdotool type --delay 60 "$1"
}
drafts() { ls "$app/Drafts" 2>/dev/null | grep -c '\.draft$' || true; }

start
type_into_note " and eggs"
for _ in $(seq 1 50); do [ "$(drafts)" -eq 1 ] && break; sleep 0.1; done
[ "$(drafts)" -eq 1 ] || fail "no draft within the interval after typing"
kill -KILL "$running"; wait "$running" 2>/dev/null || true
[ "$(cat Notes/Default/1)" = $'\357\273\277milk' ] || fail "the kill changed the note"

# The next start offers the draft; Restore (the default button) opens it.
start
offer=$(wait_window "Unsaved Notes - Quillbox" 20) || fail "the draft was not offered"
activate "$offer"
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/drafts-offer.png"
xdotool key Return
editor=$(wait_window "Edit - Quillbox" 10) || fail "Restore opened no editor"
activate "$editor"
[ -n "${SHOTS:-}" ] && import -window root "$SHOTS/drafts-restored.png"
xdotool key ctrl+s
sleep 0.5
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "the restored note was not saved (Escape asked)"
printf '\357\273\277milk and eggs' > "$root/expected"
cmp -s "$root/expected" Notes/Default/1 || { od -c Notes/Default/1; fail "the note does not hold the typed text"; }
[ "$(drafts)" -eq 0 ] || fail "the draft stayed after the save"

# SIGTERM while typing: the program ends with 0 and writes its settings; the
# text typed a moment ago is in a draft, the note as it was saved.
rm -f "$app/Quillbox.ini"
type_into_note " and bread"
kill -TERM "$running"
code=0; wait "$running" || code=$?
[ "$code" -eq 0 ] || fail "SIGTERM ended the program with $code"
[ -f "$app/Quillbox.ini" ] || fail "SIGTERM did not end as File > Exit does: no settings file"
[ "$(drafts)" -eq 1 ] || fail "SIGTERM left no draft"
grep -q "milk and eggs and bread" "$app"/Drafts/*.draft || fail "the draft does not hold the typed text"
cmp -s "$root/expected" Notes/Default/1 || fail "SIGTERM changed the note"
echo "PASS"
