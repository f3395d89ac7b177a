#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz for longer than CI does, in their own build folder
# build-fuzz (clang, AddressSanitizer + UndefinedBehaviorSanitizer). Inputs found on the way are
# kept in build-fuzz/fuzz-work/NAME/corpus, so runs build on each other; a finding is saved there
# as crash-*, leak-*, timeout-* or oom-* and printed. Turn every finding into a regression case:
# a seed in tests/fuzz/corpus/NAME once it is fixed, or a unit test.
#   scripts/fuzz.sh [SECONDS-PER-TARGET [NAME...]]      default: 600 s, every target
#   NAME: settings last_region reply chunker utf8 picture
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
pattern=fuzz_
[[ $# -gt 0 ]] && pattern="^fuzz_($(IFS='|'; echo "$*"))\$"

bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DGLIMTRA_WERROR=ON \
  -DGLIMTRA_SANITIZE=address,undefined -DGLIMTRA_FUZZ=ON -DGLIMTRA_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target glimtra_fuzzers
ctest --test-dir build-fuzz --output-on-failure -j"$(nproc)" -L fuzz -R "$pattern"
