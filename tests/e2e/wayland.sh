#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on Wayland, under weston. Headless weston takes no input, so
# weston runs on its X11 backend in the private X server: keys that xdotool
# sends to weston's X window reach the program as Wayland key events. The
# program starts, takes keys, saves a note and exits; started a second time,
# it hands over to the running copy, with the activation token a launcher
# gives it, and opens nothing of its own. libwayland's WAYLAND_DEBUG log of
# each copy shows what it asked of the compositor and which of its windows
# has the keyboard.
set -euo pipefail
binary=$1
command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
source "$(dirname "$0")/waylandplugin.sh"
source "$(dirname "$0")/lib.sh"

# weston refuses to start without a runtime folder of the user's, mode 0700:
# lib.sh made one. No panel, no screen lock, no on-screen keyboard.
cat > "$root/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
panel-position=none
locking=false
[input-method]
path=
EOF
socket=quillbox-wl
weston --config="$root/weston.ini" --backend=x11-backend.so --use-pixman --socket="$socket" \
  --width=1000 --height=700 >"$root/weston.log" 2>&1 &
pids+=($!)
compositor=
for _ in $(seq 1 100); do
  compositor=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n1 || true)
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && [ -n "$compositor" ] && break
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] && [ -n "$compositor" ] || { cat "$root/weston.log"; fail "weston did not start"; }

# A copy on Wayland only: no X display to fall back to.
on_wayland() {
  env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=1 \
    QT_LOGGING_RULES="quillbox.activation.debug=true" "$@"
}

cd "$app"
mkdir -p Notes/Default
printf 'Default\r\n' > Notes/Index.txt
printf '1:one\r\n' > Notes/Default/Index.txt
printf '\357\273\277body 1' > Notes/Default/1

log=$root/first.log
on_wayland "$app/Quillbox" 2>"$log" &
first=$!; pids+=($first)

# The surface that has the keyboard now, from the log: the last one entered,
# unless the keyboard left it since.
keyboard_surface() {
  sed -n -e 's/.*wl_keyboard@[0-9]*\.enter([0-9]*, \(wl_surface@[0-9]*\),.*/\1/p' \
         -e 's/.*wl_keyboard@[0-9]*\.leave(.*/-/p' "$log" | tail -n1 | grep -v '^-$' || true
}
wait_keyboard() { # seconds, [a surface it must not be]
  local s
  for _ in $(seq 1 $(( $1 * 10 ))); do
    s=$(keyboard_surface)
    [ -n "$s" ] && [ "$s" != "${2:-}" ] && { echo "$s"; return 0; }
    sleep 0.1
  done
  return 1
}
# weston passes on the keys its X window receives.
keys() {
  xdotool windowactivate --sync "$compositor" 2>/dev/null || xdotool windowfocus --sync "$compositor"
  xdotool "$@"
}

# On a failure after the program started: what its log says of the keyboard,
# the menus and the token.
wl_fail() {
  grep -a -E 'wl_keyboard@[0-9]+\.(enter|leave|key)\(|get_popup|xdg_popup@[0-9]+\.(destroy|popup_done)|quillbox\.' "$log" \
    | tail -n 30 || true
  fail "$@"
}

main=$(wait_keyboard 20) || wl_fail "the main window did not get the keyboard under weston"
grep -q 'xdg_toplevel@[0-9]*\.set_title("Quillbox v1.3")' "$log" || wl_fail "the main window has no title under weston"
sleep 0.5

# Home, Enter: the note opens; a key changes it and Ctrl+S saves it.
keys key Home Return
editor=$(wait_keyboard 10 "$main") || wl_fail "Home, Enter opened no editor under weston"
grep -q 'set_title("Edit - Quillbox")' "$log" || wl_fail "the editor has no title under weston"
sleep 0.3
keys type --delay 60 "X"
keys key ctrl+s
printf '\357\273\277Xbody 1' > "$root/expected"
for _ in $(seq 1 50); do cmp -s "$root/expected" Notes/Default/1 && break; sleep 0.1; done
cmp -s "$root/expected" Notes/Default/1 || wl_fail "the typed key was not saved to the note"
keys key Escape
for _ in $(seq 1 100); do [ "$(keyboard_surface)" = "$main" ] && break; sleep 0.1; done
[ "$(keyboard_surface)" = "$main" ] || wl_fail "the main window did not get the keyboard back when the editor closed"

# A second start, as a launcher makes it: it hands over and ends with 0,
# without a connection to the compositor, so without a window of its own.
token="quillbox-e2e/$$_TIME4711"
code=0
(cd "$work" && on_wayland env XDG_ACTIVATION_TOKEN="$token" timeout 20 "$app/Quillbox" 2>"$root/second.log") || code=$?
[ "$code" -eq 0 ] || { cat "$root/second.log"; wl_fail "the second start ended with $code"; }
if grep -q 'wl_display' "$root/second.log"; then wl_fail "the second start spoke to the compositor"; fi
[ -z "$(ls -A "$work")" ] || wl_fail "the second start left files: $(ls -A "$work")"
kill -0 "$first" 2>/dev/null || wl_fail "the running copy ended at the handover"
# The running copy got the token and gave it to Qt's Wayland platform; a
# compositor with xdg-activation is asked to activate the window with it.
for _ in $(seq 1 50); do grep -q "activation token lent to platform wayland: $token\$" "$log" && break; sleep 0.1; done
grep -q "activation token lent to platform wayland: $token\$" "$log" || wl_fail "the running copy did not get the activation token"
if grep -q 'wl_registry@[0-9]*\.global([0-9]*, "xdg_activation_v1"' "$log"; then
  for _ in $(seq 1 50); do grep -qF "activate(\"$token\"" "$log" && break; sleep 0.1; done
  grep -qF "activate(\"$token\"" "$log" || wl_fail "the window was not activated with the token"
  echo "weston offers xdg-activation: the window was activated with the token"
else
  grep -q 'activation token not taken by the platform' "$log" || wl_fail "the token stayed with the platform"
  echo "weston offers no xdg-activation: the token reached the window's platform, which could not use it"
fi
[ "$(grep -c 'set_title("Quillbox v1.3")' "$log")" -eq 1 ] || wl_fail "the handover made a second main window"

# Keys still reach the running copy: Alt+F, X ends it. Alt is let go only
# once the menu is open: weston 10 closed the menu at once (popup_done) in 1
# of 8 runs when Alt came up between F and the menu's request for the
# keyboard.
wait_keyboard 10 >/dev/null || wl_fail "no window of the program has the keyboard after the handover"
popups=$(grep -c 'get_popup(' "$log" || true)
keys keydown alt
keys key f
for _ in $(seq 1 50); do [ "$(grep -c 'get_popup(' "$log" || true)" -gt "$popups" ] && break; sleep 0.1; done
sleep 0.3
keys keyup alt
[ "$(grep -c 'get_popup(' "$log" || true)" -gt "$popups" ] || wl_fail "Alt+F opened no menu under weston"
sleep 0.3
keys key x
for _ in $(seq 1 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && wl_fail "File > Exit did not end the program under weston"
code=0; wait "$first" || code=$?
[ "$code" -eq 0 ] || wl_fail "the program ended with $code under weston"
cmp -s "$root/expected" Notes/Default/1 || wl_fail "the saved note changed"
[ "$(cat Notes/Default/Index.txt)" = $'1:one\r' ] || wl_fail "the note index changed"
echo "PASS"
