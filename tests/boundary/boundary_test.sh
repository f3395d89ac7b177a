#!/usr/bin/env bash
# What the include scopes of the libraries cannot hold: the system's include folders offer every
# library's headers to everyone, so this checks that the core names none of the platform's or
# the drawing's, and that only the view and the window shell draw. (That the core names no
# "platform/..." or "view/..." header, the compiler holds: see the probes beside this file.)
set -euo pipefail
root=${1:?source folder}
cd "$root"

platform_headers='(imgui|GL/|GLFW/|X11/|curl/|tesseract/|leptonica/|allheaders\.h|httplib\.h)'
core_hits=$(grep -nE "^\s*#\s*include\s*[<\"]$platform_headers" -r src/main || true)
drawing_hits=$(grep -rlE '^\s*#\s*include\s*[<"]imgui' src/platform | grep -vE '^src/platform/shell/glfw_[a-z_]+\.cpp$' || true)

if [[ -n $core_hits || -n $drawing_hits ]]; then
  [[ -n $core_hits ]] && echo "The core includes platform or drawing libraries' headers:" && echo "$core_hits"
  [[ -n $drawing_hits ]] && echo "Drawing outside src/view and the window shell (src/platform/shell/glfw_*.cpp):" && echo "$drawing_hits"
  exit 1
fi
echo "core boundary holds"
