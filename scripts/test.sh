#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs the whole test suite. The
# benchmarks are built too (not run), so that a change that breaks them
# shows here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build RelWithDebInfo -DBUILD_TESTING=ON -DQUILLBOX_BENCH=ON
(cd build && ctest --output-on-failure -j"$(nproc)")
# The same core with its SIMD paths off: the scalar paths, core suites only.
scripts/scalar.sh
