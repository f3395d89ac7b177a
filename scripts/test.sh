#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test: unit, integration
# and end-to-end (the last two inside a private X server that this script starts).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DGLIMTRA_WERROR=ON -DGLIMTRA_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
scripts/with-display.sh ctest --test-dir build --output-on-failure -j2
