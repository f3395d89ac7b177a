#!/usr/bin/env bash
# Builds the Windows program on Debian: installs what is missing, builds its libraries from
# Debian's source packages (or takes them from their cache, scripts/windows-deps.sh), and builds
# into build-windows/: glimtra.exe, glimtra-e2e.exe (the program pointed at a stand-in service, for
# the tests), the tests, the installer GlimtraTranslator-VERSION-win64.exe and the portable zip.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
  cmake make pkg-config nsis zip nlohmann-json3-dev libstb-dev libgtest-dev fonts-dejavu-core python3
  tesseract-ocr-eng tesseract-ocr-tur tesseract-ocr-deu tesseract-ocr-spa tesseract-ocr-ita tesseract-ocr-por
  wine wine64  # runs the tests (the build's CMAKE_CROSSCOMPILING_EMULATOR)
)
bash scripts/setup.sh "${PACKAGES[@]}"

prefix=$(bash scripts/windows-deps.sh | tail -n 1)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DGLIMTRA_WINDOWS_DEPS="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DGLIMTRA_WERROR=ON -DGLIMTRA_TESTS=ON >/dev/null
cmake --build build-windows -j"$(nproc)"
(cd build-windows && cpack -G NSIS >/dev/null && cpack -G ZIP >/dev/null)
ls build-windows/GlimtraTranslator-*-win64.exe build-windows/GlimtraTranslator-*-win64.zip
