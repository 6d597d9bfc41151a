#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed copy, run by a user who cannot write its folder (a throwaway
# user when run as root; the folder made read-only otherwise), from the
# desktop entry's command line, in a working folder of its own. The scenes
# and their checks are in session.sh.
#   tests/install/installedrun.sh <build folder>
set -euo pipefail
for tool in Xvfb xdotool openbox xprop; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/lib.sh"

home=$root/home
mkdir -p "$home"
cp "$(dirname "$0")/session.sh" "$root/session.sh" # readable wherever the sources are
desktop=$share/applications/$appid.desktop
[ -f "$desktop" ] || fail "no desktop entry installed"

if [ "$(id -u)" -eq 0 ]; then
  user=qbtest$$
  useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user" || fail "cannot create the user $user"
  on_exit "userdel $user"
  chown "$user:" "$home"
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups)
else
  chmod a-w "$bin"
  on_exit "chmod u+w '$bin'"
  as_user=()
fi
"${as_user[@]}" test -w "$bin" && fail "the user can write $bin"

"${as_user[@]}" env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  QB_BIN="$bin" QB_DESKTOP="$desktop" QB_ICON_PNGS="${QB_ICON_PNGS:-ON}" bash "$root/session.sh"
