#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on a German desktop (LANG, LANGUAGE): the windows' titles and
# access keys are German, Qt's own message box answers to Alt+J ("&Ja");
# the note it saves is stored as typed. Then QUILLBOX_LANGUAGE=en on the
# same desktop: English.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"

activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; sleep 0.3; }

cd "$work"
unset QUILLBOX_LANGUAGE LC_ALL LC_MESSAGES
LANG=de_DE.UTF-8 LANGUAGE=de QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
activate "$main"

# Strg+N, a line, Escape: the question is German, and Alt+J answers "Ja".
xdotool key --clearmodifiers ctrl+n
editor=$(wait_window "Bearbeiten - Quillbox" 10) || fail "Ctrl+N opened no German editor"
activate "$editor"
xdotool type --delay 60 "Brot"
xdotool key Escape
# (xdotool matches titles byte by byte: the umlaut as any bytes.)
question=$(wait_window "Best.+tigen" 10) || fail "Escape asked no German question"
activate "$question"
xdotool key alt+j
wait_gone "Bearbeiten - Quillbox" 10 || fail "Alt+J did not answer Ja"
printf '\357\273\277Brot' > "$root/expected"
cmp -s "$root/expected" "$app/Notes/Default/1" || fail "the note was not saved as typed"

# Einstellungen > Optionen by their access keys.
activate "$main"
xdotool key alt+e
sleep 0.4
xdotool key o
prefs=$(wait_window "Optionen - Quillbox" 10) || fail "Alt+E, O opened no German preferences"
activate "$prefs"
xdotool key alt+F4
wait_gone "Optionen - Quillbox" 10 || fail "the preferences did not close"

# Datei > Beenden.
activate "$main"
xdotool key alt+d
sleep 0.4
xdotool key b
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "Datei > Beenden did not end the program"
wait "$first" || fail "the program ended with an error"

# English, forced, on the same desktop.
QUILLBOX_LANGUAGE=en LANG=de_DE.UTF-8 LANGUAGE=de QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open again"
activate "$main"
xdotool key --clearmodifiers ctrl+n
wait_window "Edit - Quillbox" 10 >/dev/null || fail "QUILLBOX_LANGUAGE=en: the editor is not English"
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"
activate "$main"
xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
echo "PASS"
