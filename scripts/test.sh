#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test: unit, integration
# and end-to-end (the last two inside a private X server that this script starts). Then the same
# unit and integration tests again under clang's sanitizers, each build in its own folder and
# limited to the test programs:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, plus every fuzz target for a short
#               fixed time (scripts/fuzz.sh runs them longer)
#   build-tsan  ThreadSanitizer, the tests labelled "threaded"
# Last the Windows program (scripts/build-windows.sh: its libraries come from their cache after the
# first build), its tests under Wine and its end-to-end script under Wine in a private X server.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGLIMTRA_WERROR=ON -DGLIMTRA_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
scripts/with-display.sh ctest --test-dir build --no-tests=error --output-on-failure -j2

sanitizer_build() {  # FOLDER TARGET CMAKE-OPTIONS...
  local folder=$1 target=$2
  shift 2
  CC=clang CXX=clang++ cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DGLIMTRA_WERROR=ON -DGLIMTRA_TESTS=ON "$@" \
    >/dev/null
  cmake --build "$folder" -j"$(nproc)" --target "$target"
}

sanitizer_build build-asan glimtra_tests -DGLIMTRA_SANITIZE=address,undefined -DGLIMTRA_FUZZ=ON
scripts/with-display.sh ctest --test-dir build-asan --no-tests=error --output-on-failure -j2 -L "gtest|fuzz"

sanitizer_build build-tsan glimtra_threaded_tests -DGLIMTRA_SANITIZE=thread
scripts/with-display.sh ctest --test-dir build-tsan --no-tests=error --output-on-failure -j2 -L threaded

bash scripts/build-windows.sh
scripts/with-display.sh ctest --test-dir build-windows --no-tests=error --output-on-failure -j2
