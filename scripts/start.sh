#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program. Without a display it shows
# that the program works anyway: a smoke run inside a private X server, and where its screenshot is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target glimtra

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  exec build/glimtra "$@"
fi

echo "No display found: running a smoke run in a private X server instead."
shot="$PWD/build/smoke/glimtra-smoke.png"
mkdir -p "$(dirname "$shot")"
rm -f "$shot" "${shot%.png}.txt"
GLIMTRA_PREVIEW_LANGUAGE=en scripts/with-display.sh build/glimtra --ui-smoke "$shot"
if [[ -f $shot ]]; then
  echo "Screenshot: $shot"
  echo "Marker:     ${shot%.png}.txt ($(cat "${shot%.png}.txt"))"
else
  echo "The smoke run wrote no screenshot." >&2
  exit 1
fi
