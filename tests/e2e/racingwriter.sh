#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Another program appends notes to the active group at a steady rate (a new
# note file created only where none is, then its line appended to the index)
# while notes are added and saved through Quillbox's window. Afterwards every
# note of both is listed once, with its own text.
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

# The other program, as a careful one writes: the next id after the last
# line, its file created only where no file is (noclobber), then its line.
(
  set -o noclobber
  cd Notes/Default
  while [ ! -e "$root/stop" ]; do
    id=$(( $(tail -n 1 Index.txt | cut -d: -f1) + 1 ))
    until { printf '\357\273\277other %s' "$id" > "$id"; } 2>/dev/null; do id=$((id + 1)); done
    printf '%s:Other %s\r\n' "$id" "$id" >> Index.txt
    sleep 0.05
  done
) &
other=$!; pids+=($other)

for n in 1 2 3 4 5 6; do
  add_note "Mine $n" "mine $n"
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
done
touch "$root/stop"
wait "$other"

xdotool key alt+f
sleep 0.4
xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"

# Every note file listed exactly once, with the text its writer gave it.
cd Notes/Default
others=0
for f in *; do
  [ "$f" = Index.txt ] && continue
  lines=$(grep -c "^$f:" Index.txt || true)
  [ "$lines" -eq 1 ] || fail "note $f is listed $lines times"
  title=$(grep "^$f:" Index.txt | cut -d: -f2- | tr -d '\r')
  text=$(tail -c +4 "$f")
  case "$title" in
    "Other $f") [ "$text" = "other $f" ] || fail "note $f ($title) holds \"$text\""; others=$((others + 1)) ;;
    "Mine "*) [ "$text" = "mine ${title#Mine }" ] || fail "note $f ($title) holds \"$text\"" ;;
    First) ;;
    *) fail "note $f has the title \"$title\"" ;;
  esac
done
# Every line has its file.
while IFS=: read -r id _; do
  [ -f "$id" ] || fail "the index lists $id without its file"
done < <(tr -d '\r' < Index.txt)
for n in 1 2 3 4 5 6; do
  grep -q ":Mine $n"$'\r'"\$" Index.txt || fail "the note \"Mine $n\" is not listed"
done
echo "PASS: 6 notes saved beside $others of the other program's"
