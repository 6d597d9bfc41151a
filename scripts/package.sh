#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package into build-package/ (or $1) and checks it with
# lintian: the program alone (no tests, benchmarks or fuzz targets), a
# Release build for /usr with Debian's hardening flags (dpkg-buildflags),
# packed by CPack, its dependencies found by dpkg-shlibdeps. Every file in
# it carries the last commit's date (SOURCE_DATE_EPOCH, unless set), so the
# same commit built twice gives the same bytes. Prints the package's path.
# Install it with: sudo apt-get install ./<package>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
dir=${1:-build-package}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) \
    || { echo "No git history here: set SOURCE_DATE_EPOCH to the release's date (seconds since 1970)" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
# Debian's compiler and linker flags, all its hardening included (bindnow
# too); the paths of the sources are written relative to this folder, and
# those of the build folder as "build", whatever its name: the program's
# build ID covers its debugging information, paths included. CMake reads no
# CPPFLAGS: they go with the compiler's flags.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
eval "$(dpkg-buildflags --export=sh)"
mkdir -p "$dir"
build_map="-ffile-prefix-map=$(cd "$dir" && pwd)=build" # after dpkg's map of this folder, so it wins
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DQUILLBOX_BENCH=OFF -DQUILLBOX_REQUIRE_DATA_TOOLS=ON \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS $build_map" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$dir" -j"$(nproc)"
rm -f "$dir"/quillbox_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/quillbox_*.deb)

# Any error fails the build; warnings and notes are shown.
lintian --fail-on error --info "$deb" >&2
echo "$deb"
