#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A second start brings the running window forward on a Wayland desktop that
# guards the focus: sway, told to focus a window that asks with a valid
# activation token, activates a window only with a token it gave out. With
# another window in front, a second start without a token, or with one sway
# never gave, leaves that window in front; a second start with a token from
# sway (wltoken asks for one, as a launcher does) brings the program's window
# forward. (weston 10, in wayland.sh, has no xdg-activation.) sway runs
# headless: no display, no input. It refuses to run as root, so as root the
# test runs as a throwaway user.
# Arguments: the program, the wltoken helper (empty when it was not built).
set -euo pipefail
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

if [ "${1:-}" != --as-user ]; then
  binary=$1; helper=${2:-}
  [ -n "$helper" ] && [ -x "$helper" ] || skip "wltoken is not built (libwayland-dev, wayland-protocols)"
  for tool in sway swaymsg weston-flower; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  source "$(dirname "$0")/waylandplugin.sh"
  if [ "$(id -u)" -ne 0 ]; then
    exec bash "$0" --as-user "$binary" "$helper"
  fi
  # The program, the helper and this script where the throwaway user may
  # read them.
  user=qbact$$
  for _ in $(seq 1 20); do
    useradd --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null && break
    sleep 0.25 # the user database may be locked a moment by another test
  done
  id "$user" >/dev/null 2>&1 || fail "cannot create a throwaway user with useradd"
  copies=$(mktemp -d)
  trap 'userdel "$user" 2>/dev/null || true; rm -rf "$copies"' EXIT
  cp "$binary" "$copies/Quillbox"
  cp "$helper" "$copies/wltoken"
  cp "$0" "$copies/activation.sh"
  chmod 755 "$copies"
  chown -R "$user:" "$copies"
  code=0
  runuser -u "$user" -- bash "$copies/activation.sh" --as-user "$copies/Quillbox" "$copies/wltoken" || code=$?
  exit $code
fi

# --- as the user that runs sway ----------------------------------------------------
binary=$2; helper=$3
root=$(mktemp -d)
export XDG_RUNTIME_DIR=$root/run HOME=$root/home TMPDIR=$root/tmp
export XDG_DATA_HOME=$root/home/.local/share XDG_CONFIG_HOME=$root/home/.config
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$TMPDIR" "$root/app"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
cp "$binary" "$root/app/Quillbox"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 0.3
  rm -rf "$root" 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in sway first; do echo "--- $f.log"; tail -n 20 "$root/$f.log" 2>/dev/null || true; done; exit 1; }

printf 'focus_on_window_activation focus\nxwayland disable\n' > "$root/sway.conf"
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$root/sway.conf" >"$root/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  socket=$(cd "$XDG_RUNTIME_DIR" && ls | grep -E '^wayland-[0-9]+$' | head -n1 || true)
  ipc=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
  [ -n "$socket" ] && [ -n "$ipc" ] && [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  sleep 0.1
done
[ -n "$socket" ] && [ -n "$ipc" ] || fail "sway did not start"
export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc

program=io.github.quillbox_notes.Quillbox
other=org.freedesktop.weston.flower
in_front() { swaymsg "[app_id=\"$1\" con_id=__focused__] nop" >/dev/null 2>&1; }
wait_in_front() { # app id, seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do in_front "$1" && return 0; sleep 0.1; done
  return 1
}
# A second start of the program, with the environment given; it must hand
# over and end with 0.
second_start() {
  local code=0
  (cd "$root/app" && env "$@" QT_QPA_PLATFORM=wayland timeout 20 ./Quillbox 2>>"$root/second.log") || code=$?
  [ "$code" -eq 0 ] || fail "the second start ended with $code"
}

cd "$root/app"
QT_QPA_PLATFORM=wayland QT_LOGGING_RULES="quillbox.activation.debug=true" ./Quillbox 2>"$root/first.log" &
pids+=($!)
wait_in_front "$program" 20 || fail "the program's window did not come up in front"
weston-flower >/dev/null 2>&1 &
pids+=($!)
wait_in_front "$other" 10 || fail "another window did not come to the front"

second_start -u XDG_ACTIVATION_TOKEN
sleep 1
in_front "$other" || fail "a second start without a token took the focus"
second_start XDG_ACTIVATION_TOKEN=not-from-sway
grep -q 'activation token lent to platform wayland: not-from-sway$' "$root/first.log" \
  || fail "the running copy did not get the made-up token"
sleep 1
in_front "$other" || fail "a token that sway never gave out took the focus"

token=$("$helper") || fail "wltoken got no token from sway"
second_start XDG_ACTIVATION_TOKEN="$token"
wait_in_front "$program" 5 || fail "a second start with sway's token did not bring the window forward"
[ "$(swaymsg -t get_tree -r | grep -c "\"app_id\": \"$program\"")" -eq 1 ] || fail "not one window of the program"
echo "PASS"
