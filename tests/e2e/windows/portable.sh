#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The portable copy on Windows, run under Wine on Xvfb as a person would use
# it: the zip unpacked into an empty folder, Quillbox.exe started in its own
# folder (as a double-click starts it), Ctrl+N, a title and a body, Ctrl+S,
# Escape, File > Exit; then the note file, the note index and the settings
# file beside the program are checked byte for byte, and, when a Linux build
# is given, compared with what it writes for the same steps. Then a second
# start hands over to a running first one and ends with 0.
#   portable.sh <Quillbox-...-windows-x64.zip> [<Linux Quillbox>]
# Needs wine, Xvfb, xdotool, openbox, unzip; WINEPREFIX and WINEPATH as
# scripts/windows.sh sets them (the zip itself needs nothing on WINEPATH).
set -euo pipefail
zip=$1
linux=${2:-}
for tool in wine Xvfb xdotool openbox unzip; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$zip" ] || { echo "SKIP: no zip at $zip: make it with scripts/windows.sh zip"; exit 77; }

root=$(mktemp -d)
export TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/run
mkdir -p "$TMPDIR" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
# The zip must stand alone: no Qt or MinGW folder on Wine's search path.
unset WINEPATH
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$root"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -n "${DISPLAY:-}" ] && import -window root "$root/../quillbox-e2e-windows-fail.png" 2>/dev/null; exit 1; }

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
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1" 2>/dev/null || true; }

# First start in the program's own folder, a note added and saved, File > Exit.
# Args: the folder, then the command that starts the program there.
first_note() {
  local folder=$1; shift
  (cd "$folder" && exec "$@") >"$folder.log" 2>&1 &
  local first=$!; pids+=($first)
  local main
  main=$(wait_window "Quillbox v1.3" 60) || fail "the main window did not open ($*)"
  activate "$main"; sleep 1
  xdotool key --clearmodifiers ctrl+n
  local editor
  editor=$(wait_window "Edit - Quillbox" 20) || fail "Ctrl+N opened no editor"
  activate "$editor"; sleep 0.5
  xdotool type --delay 80 "milk"; xdotool key Return; xdotool type --delay 80 "eggs"
  eval "$(xdotool getwindowgeometry --shell "$editor")"
  xdotool mousemove --window "$editor" $(( WIDTH / 2 )) 20 click 1
  sleep 0.3
  xdotool type --delay 80 "Groceries"
  xdotool key ctrl+s; sleep 1
  xdotool key Escape
  wait_gone "Edit - Quillbox" 20 || fail "Escape did not close the editor"
  activate "$main"; sleep 0.5
  xdotool key alt+f; sleep 0.8; xdotool key x
  for _ in $(seq 1 300); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
  wait "$first" || fail "the program ended with an error: $(cat "$folder.log")"
}

expect_bytes() { # file, printf format
  printf "$2" > "$root/expected"
  cmp -s "$root/expected" "$1" || { echo "--- $1:"; od -c "$1" | head -20; fail "unexpected bytes in $1"; }
}
masked_ini() { sed -E 's/^(MTop|MLeft|MHeight|MWidth)=-?[0-9]+\r$/\1=N\r/' "$1"; }

app=$root/Quillbox
mkdir -p "$app"
unzip -q "$zip" -d "$root/unpacked"
mv "$root"/unpacked/*/* "$app/"
[ -f "$app/Quillbox.exe" ] || fail "no Quillbox.exe in the zip"
[ -f "$app/platforms/qwindows.dll" ] || fail "no platform plugin in the zip"
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$root/wineprefix
  wine wineboot --init >/dev/null 2>&1 || true
fi

first_note "$app" wine "$app/Quillbox.exe"
expect_bytes "$app/Notes/Index.txt" 'Default\r\n'
expect_bytes "$app/Notes/Default/Index.txt" '1:Groceries\r\n'
expect_bytes "$app/Notes/Default/1" '\357\273\277milk\r\neggs'
masked_ini "$app/Quillbox.ini" > "$root/ini"
expect_bytes "$root/ini" '[General]\r\nRememberMWS=0\r\nRememberMWP=0\r\nMinimizeST=0\r\nRememberEWS=0\r\nRememberEWP=0\r\nDefaultDir=Notes\\\r\nActiveGroup=0\r\nMTop=N\r\nMLeft=N\r\nMHeight=N\r\nMWidth=N\r\nWindowState=0\r\n[Editor]\r\nEditorFontSize=11\r\nAutoSave=0\r\nWordWrap=1\r\n'
# Nothing else beside the program: the zip's files, the settings and the store.
extra=$(cd "$app" && find . -newer "$app/Quillbox.exe" -type f | grep -v -e '^./Notes/' -e '^./Quillbox.ini$' || true)
[ -z "$extra" ] || fail "files left beside the program: $extra"
echo "the Windows copy wrote the expected bytes"

# The same steps with the Linux build: the same files, byte for byte.
if [ -n "$linux" ]; then
  [ -x "$linux" ] || fail "no Linux build at $linux"
  lin=$root/linux
  mkdir -p "$lin"
  cp "$linux" "$lin/Quillbox"
  QT_QPA_PLATFORM=xcb first_note "$lin" "$lin/Quillbox"
  for f in Notes/Index.txt Notes/Default/Index.txt Notes/Default/1; do
    cmp "$app/$f" "$lin/$f" || fail "$f differs from the Linux build's"
  done
  masked_ini "$lin/Quillbox.ini" | cmp - "$root/ini" || fail "Quillbox.ini differs from the Linux build's"
  echo "the same bytes as the Linux build"
fi

# A second start hands over to the first and ends with 0; the first window
# comes back.
(cd "$app" && exec wine "$app/Quillbox.exe") >"$app.log2" 2>&1 &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 60) || fail "the main window did not open again"
xdotool windowminimize --sync "$main" 2>/dev/null || true
sleep 1
code=0
(cd "$app" && timeout 120 wine "$app/Quillbox.exe") || code=$?
[ "$code" -eq 0 ] || fail "the second start ended with $code"
wait_window "Quillbox v1.3" 20 >/dev/null || fail "the first window did not come back"
kill -0 "$first" || fail "the first copy is gone"
[ "$(ls "$app"/Notes/Default)" = "$(printf '1\nIndex.txt')" ] || fail "the second start changed the store: $(ls "$app"/Notes/Default)"
echo "PASS"
