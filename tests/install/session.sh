#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs as the user of installedrun.sh, in a fresh home: a private X server
# with a window manager, and the installed copy started as the desktop's menu
# starts it (the entry's Exec line, found through PATH) in a working folder
# of its own. Needs: HOME, QB_BIN (the installed bin folder, which this user
# cannot write), QB_DESKTOP (the installed desktop entry), QB_ICON_PNGS (OFF
# when the build rendered no icons for the windows).
set -euo pipefail
export PATH=$QB_BIN:$PATH
export TMPDIR=$HOME/tmp XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR" "$HOME/work"
chmod 700 "$XDG_RUNTIME_DIR"
config=$HOME/.config/Quillbox data=$HOME/.local/share/Quillbox

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -n "${DISPLAY:-}" ] && import -window root "/tmp/quillbox-install-fail-$(id -un).png" 2>/dev/null
  exit 1
}

exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 10 display <&3 || fail "Xvfb did not start"
export DISPLAY=:$display
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

wait_window() { # name, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
ends_with_zero() { # pid, what
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "$2 did not end the program"
  wait "$1" || fail "the program ended with an error after $2"
}

# The entry's command line without its field codes, as the menu runs it.
exec_line=$(sed -n 's/^Exec=//p' "$QB_DESKTOP" | sed -E 's/ ?%[fFuUdDnNickvm]//g')
start() {
  (cd "$HOME/work" && exec $exec_line) &
  program=$!; pids+=($program)
  main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
  sleep 0.5
}
file_exit() {
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key alt+f; sleep 0.4; xdotool key x
}

# 1. First start: the window carries the program's icon; File > Exit writes
# the settings into the configuration folder and ends; the store is in the
# data folder; nothing is written beside the program or in the working folder.
start
# Read whole: a grep -q that stops at its match would end xprop by SIGPIPE
# while it still writes, and pipefail would take that for a failure.
if [ "${QB_ICON_PNGS:-ON}" = ON ]; then
  icons=$(xprop -len 10000000 -id "$main" _NET_WM_ICON)
  grep -q 'Icon (16 x 16)' <<<"$icons" || fail "the main window has no 16 px icon"
  grep -q 'Icon (256 x 256)' <<<"$icons" || fail "the main window has no 256 px icon"
fi
file_exit
ends_with_zero "$program" "File > Exit"
[ -f "$config/Quillbox.ini" ] || fail "no settings file in $config"
grep -q $'^DefaultDir=Notes\\\\\r$' "$config/Quillbox.ini" || fail "the settings file lost DefaultDir=Notes\\"
grep -q $'^\\[Editor\\]\r$' "$config/Quillbox.ini" || fail "the settings file has no Editor section"
printf 'Default\r\n' | cmp -s - "$data/Notes/Index.txt" || fail "no group index in $data/Notes"
[ -d "$data/Notes/Default" ] || fail "no group folder in $data/Notes"
[ ! -e "$QB_BIN/Quillbox.ini" ] || fail "a settings file beside the installed program"
[ -z "$(ls -A "$HOME/work")" ] || fail "files in the working folder: $(ls -A "$HOME/work")"

# 2. A store path edited by hand starts in the data folder too, and the
# settings file keeps it as it was written.
sed -i 's/^DefaultDir=Notes\\\r$/DefaultDir=Work Notes\\\r/' "$config/Quillbox.ini"
start
file_exit
ends_with_zero "$program" "File > Exit"
printf 'Default\r\n' | cmp -s - "$data/Work Notes/Index.txt" || fail "no group index in $data/Work Notes"
grep -q $'^DefaultDir=Work Notes\\\\\r$' "$config/Quillbox.ini" || fail "the settings file changed DefaultDir"

# 3. Settings that cannot be written: File > Exit shows the error and, once
# it is acknowledged, ends the program all the same.
before=$(cat "$config/Quillbox.ini")
chmod a-w "$config"
start
file_exit
error=$(wait_window "Quillbox" 10) || { chmod u+w "$config"; fail "no error shown for the failed write"; }
xdotool windowactivate --sync "$error" 2>/dev/null || true
xdotool key Return
ends_with_zero "$program" "acknowledging the failed write"
chmod u+w "$config"
[ "$(cat "$config/Quillbox.ini")" = "$before" ] || fail "the settings file changed though it could not be written"
echo "PASS"
