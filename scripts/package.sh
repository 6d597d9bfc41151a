#!/usr/bin/env bash
# Builds the Debian package into build-package/ (or $1): a Release build for
# /usr, packed by CPack, its dependencies found by dpkg-shlibdeps. Prints the
# package's path. Install it with: sudo apt-get install ./<package>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=${1:-build-package}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/quillbox_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/quillbox_*.deb
