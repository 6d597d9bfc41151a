# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the install tests: the build installed into a private DESTDIR.
# Needs: $1, the build folder. Gives: $root (a private folder, removed at the
# end), $dest (the DESTDIR), $prefix and $bin, $share, $man (the folders as
# installed, inside $dest), $appid, fail, on_exit.
# The folders below the prefix come from the environment (ctest passes the
# build's own) or are GNUInstallDirs' defaults.
build=$(cd "${1:?the build folder}" && pwd)
[ -f "$build/CMakeCache.txt" ] || { echo "FAIL: $build is not a configured build"; exit 1; }
prefix=${QB_PREFIX:-$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")}
appid=io.github.quillbox_notes.Quillbox

root=$(mktemp -d)
chmod 755 "$root" # other users may read it: the installed copy is theirs to run, not to change
exit_steps=()
on_exit() { exit_steps+=("$1"); }
run_exit_steps() { for ((i=${#exit_steps[@]}-1; i>=0; i--)); do eval "${exit_steps[i]}" || true; done; rm -rf "$root"; }
trap run_exit_steps EXIT
fail() { echo "FAIL: $*"; exit 1; }

dest=$root/dest
DESTDIR=$dest cmake --install "$build" >"$root/install.log" 2>&1 || { cat "$root/install.log"; fail "cmake --install failed"; }
bin=$dest$prefix/${QB_BINDIR:-bin}
share=$dest$prefix/${QB_DATADIR:-share}
man=$dest$prefix/${QB_MANDIR:-share/man}
