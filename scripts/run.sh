#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program (no tests, benchmarks or fuzz
# targets) and starts it as a portable copy in a folder of its own outside
# the checkout, where a rebuild or `git clean` never touches its settings and
# notes: $QUILLBOX_RUN_DIR, by default the user's data folder,
# ${XDG_DATA_HOME:-~/.local/share}/Quillbox-run/. The copy keeps Quillbox.ini
# beside it, and its store (Notes/ by default) starts there too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Quillbox

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
[[ $data_home = /* ]] || data_home=$HOME/.local/share # a relative XDG folder is to be ignored
run_dir=${QUILLBOX_RUN_DIR:-$data_home/Quillbox-run}
mkdir -p "$run_dir"
run_dir=$(cd "$run_dir" && pwd -P)
case "$run_dir/" in
  "$(pwd -P)/"*) echo "QUILLBOX_RUN_DIR=$run_dir is inside the checkout, where git clean may remove it" >&2; exit 1 ;;
esac
# A copy of its own, replaced only when the build changed it; the program
# finds its settings beside the executable, so it has to live there.
cmp -s build/bin/Quillbox "$run_dir/Quillbox" || install -m 755 build/bin/Quillbox "$run_dir/Quillbox"
echo "Quillbox runs from $run_dir: settings in $run_dir/Quillbox.ini, notes in $run_dir/Notes/ (unless the settings name another store)"
# Earlier versions of this script ran the build's own copy, in the checkout.
for old in Notes build/bin/Quillbox.ini; do
  [ -e "$old" ] && echo "From an earlier run: $(pwd -P)/$old; move it to $run_dir/ to keep it"
done
exec "$run_dir/Quillbox"
