#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds in Release and runs every benchmark; each prints its ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build-release Release -DQUILLBOX_BENCH=ON -DBUILD_TESTING=OFF
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for b in build-release/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue # not the autogen folders
  echo "== $(basename "$b")"
  "$b"
done
