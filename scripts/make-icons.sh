#!/usr/bin/env bash
# Renders the program's icon, resources/icons/glimtra.svg, into the PNG sizes that are installed
# and built into the window. Run it after changing the SVG and commit the PNGs; the build itself
# needs no SVG renderer. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" glimtra.svg --output "glimtra-$size.png"
done
# The Windows program's icon, for its resources.
python3 ../../scripts/make_ico.py glimtra.ico glimtra-16.png glimtra-24.png glimtra-32.png glimtra-48.png \
  glimtra-64.png glimtra-128.png glimtra-256.png
