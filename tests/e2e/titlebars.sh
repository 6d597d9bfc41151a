#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The buttons each window asks the window manager for, as the X server holds
# them (_MOTIF_WM_HINTS: flags, functions, decorations): the main window has
# the system menu, minimize, maximize and close; the editor the system menu,
# maximize and close, no minimize; the preferences dialog the system menu and
# close only. Window managers that honour these hints (KWin, Mutter, xfwm4)
# show exactly those buttons.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
command -v xprop >/dev/null || { echo "SKIP: x11-utils is not installed"; exit 77; }

# Bits of the hints, as Motif defines them.
FUNC_MINIMIZE=0x8; FUNC_MAXIMIZE=0x10; FUNC_CLOSE=0x20
DECOR_TITLE=0x8; DECOR_MENU=0x10; DECOR_MINIMIZE=0x20; DECOR_MAXIMIZE=0x40
HINTS_FUNCTIONS=0x1; HINTS_DECORATIONS=0x2

# Checks a window's hints: the bits named "+NAME" must be set, "-NAME" clear.
expect_hints() { # window, what it is, +/-BIT...
  local window=$1 what=$2; shift 2
  local values
  values=$(xprop -id "$window" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$values" ] || fail "the $what carries no _MOTIF_WM_HINTS"
  local flags functions decorations
  IFS=, read -r flags functions decorations _ <<< "$values"
  (( flags & HINTS_FUNCTIONS && flags & HINTS_DECORATIONS )) || fail "the $what's hints set flags $flags"
  for want in "$@"; do
    local name=${want:1} field bit
    case $name in
      FUNC_*) field=$functions ;;
      *) field=$decorations ;;
    esac
    bit=${!name}
    if [ "${want:0:1}" = + ]; then
      (( field & bit )) || fail "the $what's hints ($values) lack $name"
    else
      (( field & bit )) && fail "the $what's hints ($values) have $name"
    fi
  done
  return 0
}

cd "$app"
QT_QPA_PLATFORM=xcb "$app/Quillbox" &
first=$!; pids+=($first)
main=$(wait_window "Quillbox v1.3" 20) || fail "the main window did not open"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
sleep 0.3
expect_hints "$main" "main window" +DECOR_TITLE +DECOR_MENU +DECOR_MINIMIZE +DECOR_MAXIMIZE \
  +FUNC_MINIMIZE +FUNC_MAXIMIZE +FUNC_CLOSE

xdotool key ctrl+n
editor=$(wait_window "Edit - Quillbox" 10) || fail "Ctrl+N opened no editor"
expect_hints "$editor" "editor" +DECOR_TITLE +DECOR_MENU -DECOR_MINIMIZE +DECOR_MAXIMIZE \
  -FUNC_MINIMIZE +FUNC_MAXIMIZE +FUNC_CLOSE
xdotool windowactivate --sync "$editor" 2>/dev/null || true
xdotool key Escape
wait_gone "Edit - Quillbox" 10 || fail "Escape did not close the editor"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+s; sleep 0.4; xdotool key p
prefs=$(wait_window "Preferences - Quillbox" 10) || fail "Alt+S, P opened no preferences dialog"
expect_hints "$prefs" "preferences dialog" +DECOR_TITLE +DECOR_MENU -DECOR_MINIMIZE -DECOR_MAXIMIZE \
  -FUNC_MINIMIZE -FUNC_MAXIMIZE +FUNC_CLOSE
# Openbox draws minimize on dialogs whatever the hints say: the dialog is
# not minimized by it, and stays on screen.
xdotool windowminimize "$prefs"
sleep 1
xdotool search --onlyvisible --name '^Preferences - Quillbox$' >/dev/null || fail "the preferences dialog was minimized"
xdotool windowactivate --sync "$prefs" 2>/dev/null || xdotool windowfocus --sync "$prefs"
xdotool key alt+F4
wait_gone "Preferences - Quillbox" 10 || fail "Alt+F4 did not close the preferences dialog"

# File > Exit by its access keys.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+f; sleep 0.4; xdotool key x
for _ in $(seq 1 50); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "File > Exit did not end the program"
echo "PASS"
