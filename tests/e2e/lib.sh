# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts: a private folder with a copy of the
# program, a private X server with a window manager, and window helpers.
# Needs: $binary. Gives: $root, $app (the copy's folder: its settings and its
# store, Notes/, are kept there), $work (an empty folder apart from it),
# HOME, DISPLAY, pids, fail, wait_window, wait_gone.
for tool in Xvfb xdotool openbox; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

root=$(mktemp -d)
app=$root/app; work=$root/work; export TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/run
# A home of its own: deleted notes go to its trash, never to the user's.
export HOME=$root/home XDG_DATA_HOME=$root/home/.local/share XDG_CONFIG_HOME=$root/home/.config
# The scripts look for the English window titles and texts, whatever the
# desktop's language.
export QUILLBOX_LANGUAGE=en
mkdir -p "$app" "$work" "$TMPDIR" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
cp "$binary" "$app/Quillbox"
pids=()
# A program ended by SIGTERM may still write its settings or a draft while
# the folder goes: a second try, and the test's own result stands either way.
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root" 2>/dev/null || { sleep 1; rm -rf "$root" 2>/dev/null; } || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -n "${DISPLAY:-}" ] && import -window root "$root/../quillbox-e2e-fail.png" 2>/dev/null; exit 1; }

# A private X server and a window manager (for window activation).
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
wait_gone() { # name, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}


# A new note through the editor, as a person adds one: Ctrl+N, the body's
# lines, then the title (clicked: the body takes Tab as a character), Ctrl+S
# and Escape.
add_note() { # title, body lines...
  local title=$1; shift
  xdotool key --clearmodifiers ctrl+n
  local editor
  editor=$(wait_window "Edit - Quillbox" 10) || fail "Ctrl+N opened no editor"
  xdotool windowactivate --sync "$editor" 2>/dev/null || true
  sleep 0.3
  local first=1
  for line in "$@"; do
    [ "$first" -eq 1 ] || xdotool key Return
    first=0
    xdotool type --delay 60 "$line"
  done
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  xdotool mousemove --window "$editor" $(( WIDTH / 2 )) 20 click 1
  sleep 0.2
  xdotool type --delay 60 "$title"
  xdotool key ctrl+s
  sleep 0.5
  xdotool key Escape
  wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"
}

# Starts the program a second time: it must hand over and end with 0, and the
# first copy's window must be on screen again.
second_start_brings_back() { # what failed, in words
  local code=0
  timeout 20 "$app/Quillbox" || code=$?
  [ "$code" -eq 0 ] || fail "the second start ended with $code"
  wait_window "Quillbox v1.3" 10 >/dev/null || fail "$1"
}
