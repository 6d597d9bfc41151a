#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The core's scalar paths: the core and its tests built with every SIMD path
# off (-DQUILLBOX_SIMD=OFF, as for a processor without SSE2), into
# build-scalar/ (or $1), and the core suites that reach them run there.
# Cheap: the core library and the core tests only, no windows, no writers
# killed (scripts/test.sh runs those in the main build).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-scalar}
tests=(tst_storeformats tst_storefiles tst_groupnames tst_titlesearch tst_textfind tst_notebook tst_inifile
       tst_locations tst_leftovers)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBOX_SIMD=OFF \
  -DQUILLBOX_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${tests[@]}"
# The build must really be the scalar one.
grep -q 'QUILLBOX_NO_SIMD' "$dir/build.ninja" || { echo "scalar.sh: QUILLBOX_NO_SIMD is not defined" >&2; exit 1; }
cd "$dir"
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --output-on-failure -j"$(nproc)" -R "$regex"
