#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The fault runs, after scripts/test.sh: the whole suite (core, windows,
# end-to-end and install tests, the full-disk test, the hostile store, each
# fuzz target's corpus) built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-faults/; then each fuzz target run by
# libFuzzer for a bounded time.
#   scripts/faults.sh                     # as CI runs it: 30 s per fuzz target
#   FUZZ_SECONDS=600 scripts/faults.sh    # longer fuzzing
#   FUZZ_SECONDS=0 scripts/faults.sh      # the sanitized suite alone
# New inputs a run finds go to build-faults/fuzz-corpus/<target>/ (copy the
# ones worth keeping into fuzz/corpus/<target>/); an input that breaks a
# target is kept as build-faults/fuzz-findings/<target>/crash-* and so on, and
# replays with: build-faults/fuzz/<target> <that file>
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh faults
dir=${FAULTS_BUILD:-build-faults}
seconds=${FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=ON -DQUILLBOX_SANITIZE=ON -DQUILLBOX_FUZZ=ON -DQUILLBOX_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"

# Any report ends the process with an error. Each program carries its
# sanitizer options and the leak suppressions for Qt and the system libraries
# (cmake/sanitizers.cmake), however it is started.

failed=()
if [ "$seconds" -gt 0 ]; then
  for target in fuzz_noteindex fuzz_groupindex fuzz_inifile fuzz_textfind; do
    corpus=$dir/fuzz-corpus/$target findings=$dir/fuzz-findings/$target
    mkdir -p "$corpus" "$findings"
    echo "== $target: ${seconds} s"
    # New inputs go to the first folder; the committed corpus is only read.
    if "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$dir/$target.log" 2>&1; then
      grep -E '^stat::(number_of_executed_units|new_units_added):' "$dir/$target.log" | tr '\n' ' '; echo
    else
      tail -n 60 "$dir/$target.log"
      echo "FAIL: $target found a fault; the input is in $findings/"
      failed+=("$target")
    fi
  done
fi

(cd "$dir" && ctest --output-on-failure -j"$(nproc)") || failed+=(ctest)
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fault runs failed: ${failed[*]}"
  exit 1
fi
