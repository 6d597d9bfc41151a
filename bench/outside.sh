#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a user sees it, measured from outside: the real program
# under Xvfb and openbox, keys sent through the X server, the moment of the
# last repaint as the X server saw it, the moment an index file was replaced
# on disk, and the process's CPU time and memory from /proc (bench/outside/
# qbprobe.cpp). Each goal is printed with its ratio, and beside it the same
# measure taken inside the process by bench_mainwindow and bench_editor; where
# the two differ by more than 25%, the line says so.
#
# Usage: bench/outside.sh [build folder, default build-release]
#   QUILLBOX_BENCH_KEEP=<folder>  keeps the collections there between runs
#                                 (writing a million note files takes a minute
#                                 or two; default: a folder removed at the end)
#   QUILLBOX_BENCH_INSIDE=0       skips the in-process benchmarks
#   QUILLBOX_BENCH_PARTS=2        only these parts: 1 (with 5), 2, 3 (default 123)
#   QUILLBOX_BENCH_RUNS=N         runs per line (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
binary=$build/bin/Quillbox
probe=$build/bench/qbprobe
for f in "$binary" "$probe"; do
  [ -x "$f" ] || { echo "missing $f: build with -DQUILLBOX_BENCH=ON first" >&2; exit 2; }
done
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh installs it)" >&2; exit 2; }
done
binary=$(realpath "$binary"); probe=$(realpath "$probe"); build=$(realpath "$build")

keep=${QUILLBOX_BENCH_KEEP:-}
scratch=$(mktemp -d)
collections=${keep:-$scratch/collections}
mkdir -p "$collections"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/home/.local/share \
       XDG_CONFIG_HOME=$scratch/home/.config QUILLBOX_LANGUAGE=en QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
disown
read -r -t 10 display <&3 || { echo "Xvfb did not start" >&2; exit 2; }
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
disown
sleep 1

# --- collections ---------------------------------------------------------------------------
# A million short notes in "Default" (and an empty "Other"), an empty store,
# and a note of 10 MB in lines of some 60 characters and one of a single line.
prepare() { # name, qbprobe arguments (the folder is added last)
  local name=$1; shift
  if [ ! -f "$collections/$name/.ready" ]; then
    echo "(writing the collection $name)"
    rm -rf "${collections:?}/$name"
    "$probe" "$@" "$collections/$name"
    touch "$collections/$name/.ready"
  fi
  cp "$binary" "$collections/$name/Quillbox"
  rm -f "$collections/$name/Quillbox.ini"
}
prepare empty make-store 0
prepare million make-store 1000000
# Each run starts from the same million: the indexes as they were written,
# and the files of the notes at the top of the list, which earlier runs
# deleted or moved (a delete of notes without files would cost less than
# what a user's delete costs); the notes earlier runs added, removed.
pristine() {
  local m=$collections/million
  [ -f "$m/Default.pristine" ] || cp "$m/Notes/Default/Index.txt" "$m/Default.pristine"
  cp "$m/Default.pristine" "$m/Notes/Default/Index.txt"
  tail -n 400 "$m/Default.pristine" | cut -d: -f1 | while read -r id; do
    [ -e "$m/Notes/Default/$id" ] || printf '\xEF\xBB\xBFA short note.\r\nSecond line.' > "$m/Notes/Default/$id"
  done
  local last
  last=$(tail -n 1 "$m/Default.pristine" | cut -d: -f1)
  for n in $(seq $(( last + 1 )) $(( last + 50 ))); do rm -f "$m/Notes/Default/$n"; done
  find "$m/Notes/Other" -mindepth 1 -delete
  : > "$m/Notes/Other/Index.txt"
}
pristine
prepare bigLines big-note 10 lines
prepare bigLine big-note 10 line

# --- helpers -------------------------------------------------------------------------------
val() { # probe line, key
  sed -n "s/.*\\b$2=\\([-0-9.]*\\).*/\\1/p" <<<"$1"
}
wait_window() { # name, seconds
  local w
  for _ in $(seq 1 $(( $2 * 20 ))); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  return 1
}
wait_gone() { # name, seconds
  for _ in $(seq 1 $(( $2 * 20 ))); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}
pid=""
# Starts the copy in a collection, measured from the start; leaves $pid and
# the probe's line in $started.
start() { # collection
  started=$("$probe" start --settle 1000 --timeout 120000 -- "$collections/$1/Quillbox")
  pid=$(val "$started" pid)
  pids+=("$pid")
  local main
  main=$(wait_window "Quillbox v1.3" 30) || { echo "the main window did not open" >&2; exit 1; }
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
}
# Ends the program as the desktop ends it (it then ends as File > Exit does).
stop() {
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
  kill -9 "$pid" 2>/dev/null || true
}
crash() {
  kill -9 "$pid" 2>/dev/null || true
  while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
}
keys() { # probe options and keys: measured from the last key
  "$probe" keys --pid "$pid" "$@"
}
press() { xdotool key --delay 30 "$@"; }
median() { sort -g | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else print a[int((NR + 1) / 2)]}'; }
# A goal line: what, value, baseline, allowed ratio; or what, value in ms, "ms", goal in ms.
goal() {
  local what=$1 value=$2 base=$3 aim=$4
  if [ "$base" = ms ]; then
    awk -v w="$what" -v v="$value" -v a="$aim" 'BEGIN {
      printf "  %-60s %9.1f ms          goal <= %5.0f ms  %s\n", w, v, a, (v <= a ? "(met)" : "(NOT met)") }'
  else
    awk -v w="$what" -v v="$value" -v b="$base" -v a="$aim" 'BEGIN {
      r = (b > 0 ? v / b : 0)
      printf "  %-60s %9.1f / %9.1f = %5.2fx  goal <= %.2fx  %s\n", w, v, b, r, a, (r <= a ? "(met)" : "(NOT met)") }'
  fi
}
info() { printf '  %-60s %s\n' "$1" "$2"; }
# Outside against inside: flagged when they differ by more than 25%.
compare() { # what, outside ms, inside ms
  awk -v w="$1" -v o="$2" -v i="$3" 'BEGIN {
    if (i == "" || i <= 0) { printf "  %-60s outside %7.1f ms, inside: not measured\n", w, o; exit }
    d = (o > i ? o / i : i / o)
    printf "  %-60s outside %7.1f ms, inside %7.1f ms  %s\n", w, o, i,
           (d > 1.25 ? sprintf("DISAGREE by %.0f%%", (d - 1) * 100) : "agree within 25%") }'
}
runs=${QUILLBOX_BENCH_RUNS:-3}

# Focus on the list, its top row current (the search box emptied first).
to_list() { press ctrl+f Escape Tab Home; sleep 0.3; }
# The best of several durable writes of an index's bytes, in a folder of the
# same file system beside the store (the program does not watch it).
durable() { # index file
  mkdir -p "$collections/baseline"
  cp "$1" "$collections/baseline/Index.txt"
  val "$("$probe" durable "$collections/baseline/Index.txt" 3)" durable
}

echo "Quillbox from outside: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs per line (medians)"

parts=${QUILLBOX_BENCH_PARTS:-123}
part() { [[ $parts == *$1* ]]; }

# --- 1 and 5: start, settle, memory, a keystroke ----------------------------------------------
declare -A shown idle rss typed
m() { tr ' ' '\n' <<<"$1" | grep . | median; }
if part 1; then
for c in empty million; do
  start "$c"; stop # the first start of a collection cleans up: measured below
  for r in $(seq "$runs"); do
    start "$c"
    shown[$c]+="$(val "$started" last_paint) "; idle[$c]+="$(val "$started" idle) "; rss[$c]+="$(val "$started" rss_kib) "
    if [ "$c" = million ]; then
      to_list
      press ctrl+f
      for k in a b c; do typed[$k]+="$(val "$(keys text:$k)" last_paint) "; done
      press Escape
    fi
    stop
  done
done
listed=$(for r in $(seq "$runs"); do
  s=$(date +%s%N); ls -f "$collections/million/Notes/Default" >/dev/null; echo $(( ($(date +%s%N) - s) / 1000 )); done |
  awk '{print $1 / 1000}' | median)
echo "== 1. Nothing busy after the list is shown (1,000,000 notes)"
goal "idle after a clean start, against the list shown" "$(m "${idle[million]}")" "$(m "${shown[million]}")" 1.2

# After an unclean end: the clean-up lists the folder; a search typed while
# it runs against a settled one.
unshown=""; unidle=""; during=""
for r in $(seq "$runs"); do
  start million; crash
  start million
  unshown+="$(val "$started" last_paint) "; unidle+="$(val "$started" idle) "
  stop
  start million; crash
  "$collections/million/Quillbox" & pid=$!; pids+=("$pid")
  main=$(wait_window "Quillbox v1.3" 30); xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep "$(awk -v s="$(m "$unshown")" 'BEGIN { print s / 1000 }')"
  press ctrl+f
  during+="$(val "$(keys --settle 300 text:a)" last_paint) "
  stop
done
cleanupCost=$(awk -v i="$(m "$unidle")" -v s="$(m "$unshown")" 'BEGIN { print i - s }')
goal "after an unclean end: idle - list shown, against ls -f of the folder" "$cleanupCost" "$listed" 1.2
goal "a key typed during the clean-up, against a settled one" "$(m "$during")" "$(m "${typed[a]}")" 1.2

echo "== 5. Goals kept (1,000,000 notes)"
for k in a b c; do goal "a keystroke in the search box ('$k'): the list repainted" "$(m "${typed[$k]}")" ms 16; done
goal "start: list shown, against an empty store" "$(m "${shown[million]}")" "$(m "${shown[empty]}")" 2.0
indexKib=$(( $(stat -c %s "$collections/million/Notes/Default/Index.txt") / 1024 ))
goal "memory above an empty store (KiB), against the index's size" \
  "$(( $(m "${rss[million]}") - $(m "${rss[empty]}") ))" "$indexKib" 1.5
fi

# --- 2: commands at a million notes ------------------------------------------------------------
# Each command is timed from its last key (the answer to its question, or
# Ctrl+S) to its index replaced on disk, to the last repaint, and to idle; the
# baseline is the durable write of the index it left (both indexes for a move).
# A question is answered by Return on "Yes", which Tab focuses: the access
# key Y would first show the button pressed for 100 ms, as Qt does.
declare -A onDisk painted settled base
if part 2; then
echo "== 2. Commands at 1,000,000 notes: index on disk against its durable write; list; idle"
group=$collections/million/Notes/Default
other=$collections/million/Notes/Other
command_run() { # name, probe line, baseline ms
  onDisk[$1]+="$(val "$2" index_last) "
  painted[$1]+="$(awk -v p="$(val "$2" last_paint)" -v i="$(val "$2" index_last)" 'BEGIN { print (p > i ? p - i : 0) }') "
  settled[$1]+="$(awk -v d="$(val "$2" idle)" -v p="$(val "$2" last_paint)" -v i="$(val "$2" index_last)" 'BEGIN {
    last = (p > i ? p : i); print (d > last ? d - last : 0) }') "
  base[$1]+="$3 "
}
editor_title() { # types into the editor's title box
  local editor
  editor=$(wait_window "Edit - Quillbox" 10) || { echo "no editor" >&2; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  xdotool mousemove --window "$editor" $(( WIDTH / 2 )) 20 click 1
  sleep 0.2
  xdotool type --delay 30 "$1"
}
for r in $(seq "$runs"); do
  pristine
  start million
  to_list
  press ctrl+n; editor_title "bench $r"; sleep 0.3
  line=$(keys --index "$group" ctrl+s)
  command_run "add and save a note" "$line" "$(durable "$group/Index.txt")"
  press Escape; wait_gone "Edit - Quillbox" 10

  to_list
  press Return; editor_title " again"; sleep 0.3
  line=$(keys --index "$group" ctrl+s)
  command_run "save a title" "$line" "$(durable "$group/Index.txt")"
  press Escape; wait_gone "Edit - Quillbox" 10

  # Before the deletes: after one, the list's menu has one more command.
  to_list
  press Menu; sleep 0.5; press Down Down Down Right; sleep 0.5
  line=$(keys --index "$group" --index "$other" Return)
  command_run "move one note to another group" "$line" \
    "$(awk -v a="$(durable "$group/Index.txt")" -v b="$(durable "$other/Index.txt")" 'BEGIN { print a + b }')"
  to_list
  press Delete; wait_window Confirm 10 >/dev/null; press Tab
  line=$(keys --index "$group" Return)
  command_run "delete one note" "$line" "$(durable "$group/Index.txt")"

  to_list
  press shift+Next shift+Next shift+Next Delete; wait_window Confirm 10 >/dev/null; press Tab
  line=$(keys --index "$group" Return)
  command_run "delete many (three pages of rows)" "$line" "$(durable "$group/Index.txt")"

  stop
done
for c in "add and save a note" "save a title" "delete one note" "delete many (three pages of rows)" \
         "move one note to another group"; do
  goal "$c: index on disk" "$(m "${onDisk[$c]}")" "$(m "${base[$c]}")" 1.3
  goal "  then the list repainted" "$(m "${painted[$c]}")" ms 16
  goal "  then idle" "$(m "${settled[$c]}")" ms 50
done
fi

# --- 3: a note of 10 MB -------------------------------------------------------------------------
declare -A firstPage openIdle openMem typedEnd
if part 3; then
echo "== 3. A note of 10 MB, opened from the list (Enter), then a key typed at its end"
for c in bigLines bigLine; do
  for wrap in true false; do
    k="$c, word wrap $([ $wrap = true ] && echo on || echo off)"
    for r in $(seq "$runs"); do
      printf '[Editor]\r\nWordWrap=%s\r\n' "$wrap" > "$collections/$c/Quillbox.ini"
      start "$c"
      to_list
      closed=$(val "$(keys --settle 300)" rss_kib)
      line=$(keys --settle 1000 Return)
      firstPage[$k]+="$(val "$line" first_paint) "; openIdle[$k]+="$(val "$line" idle) "
      openMem[$k]+="$(( $(val "$line" rss_kib) - closed )) "
      press ctrl+End; sleep 0.5
      for key in x y z; do typedEnd[$k]+="$(val "$(keys --settle 300 "$key")" last_paint) "; done
      press Escape; wait_window Confirm 10 >/dev/null && press n; wait_gone "Edit - Quillbox" 10
      stop
    done
    bytes=$(stat -c %s "$collections/$c/Notes/Default/1")
    goal "$k: first page" "$(m "${firstPage[$k]}")" ms 150
    goal "  idle after the key" "$(m "${openIdle[$k]}")" ms 500
    goal "  memory above the editor closed (KiB), against the note" "$(m "${openMem[$k]}")" "$(( bytes / 1024 ))" 4
    goal "  a key typed at the end: repainted" "$(m "${typedEnd[$k]}")" ms 16
  done
done
fi

# --- 4: outside against inside ----------------------------------------------------------------
echo "== 4. Outside against inside (the in-process benchmarks, same machine, same run)"
if [ "${QUILLBOX_BENCH_INSIDE:-1}" = 0 ]; then
  echo "  (skipped: QUILLBOX_BENCH_INSIDE=0)"
  exit 0
fi
inside_ms() { # table text, line pattern: the first time in ms on the first matching line
  grep -F -- "$2" <<<"$1" | head -n1 | grep -oE '[0-9]+(\.[0-9]+)? ms' | head -n1 | cut -d' ' -f1
}
# bench_editor --goal prints each note and wrap as a heading, then its lines.
editor_ms() { # table text, heading, line pattern
  awk -v h="$2" -v l="$3" 'index($0, h) { found = 1; next } found && index($0, l) { print; exit }' <<<"$1" |
    grep -oE '[0-9]+(\.[0-9]+)? ms' | head -n1 | cut -d' ' -f1
}
echo "  (running bench_mainwindow --part 5 and bench_editor --goal under the offscreen platform)"
mainTable=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_mainwindow" --part 5 2>/dev/null || true)
editorTable=""
if part 3; then
  editorTable=$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_editor" --goal 2>/dev/null || true)
fi
# Only what the parts run measured.
if part 1; then
  compare "a keystroke at 1,000,000 notes ('a'), list repainted" "$(m "${typed[a]}")" \
    "$(inside_ms "$mainTable" 'same keystroke + first rows painted')"
fi
if part 2; then
  compare "delete one note at 1,000,000 notes: index on disk" "$(m "${onDisk[delete one note]}")" \
    "$(inside_ms "$mainTable" 'deleteSelectedNotes, 1 row')"
fi
if part 3; then
  for c in "bigLines:lines of words" "bigLine:one line"; do
    for wrap in on off; do
      k="${c%%:*}, word wrap $wrap"; h="${c#*:}, word wrap $wrap"
      compare "10 MB note, $h: first page" "$(m "${firstPage[$k]}")" "$(editor_ms "$editorTable" "$h" 'first page painted')"
      compare "10 MB note, $h: idle" "$(m "${openIdle[$k]}")" "$(editor_ms "$editorTable" "$h" 'idle after the request')"
    done
  done
fi
