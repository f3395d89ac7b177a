#!/usr/bin/env bash
# The core speaks to the platform only through its own narrow interfaces, and only the view and
# the window shell draw.
set -euo pipefail
root=${1:?source folder}
cd "$root"

platform_headers='(imgui|GL/|GLFW/|X11/|curl/|tesseract/|leptonica/|allheaders\.h|httplib\.h)'
core_hits=$(grep -nE "^\s*#\s*include\s*[<\"]$platform_headers" -r src/main || true)
core_hits+=$(grep -nE '^\s*#\s*include\s*["<](view|platform)/' -r src/main || true)
drawing_hits=$(grep -lE '^\s*#\s*include\s*[<"]imgui' src/platform/* | grep -vE 'glfw_shell(_scale)?\.cpp' || true)

if [[ -n $core_hits || -n $drawing_hits ]]; then
  [[ -n $core_hits ]] && echo "The core includes platform or drawing headers:" && echo "$core_hits"
  [[ -n $drawing_hits ]] && echo "Drawing outside src/view and the window shell:" && echo "$drawing_hits"
  exit 1
fi
echo "core boundary holds"
