#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (or $1), of build type $2
# (RelWithDebInfo), with the CMake options that follow, e.g.:
#   scripts/build.sh build RelWithDebInfo -DBUILD_TESTING=OFF
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
type=${2:-RelWithDebInfo}
shift $(( $# < 2 ? $# : 2 ))
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
