#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Glimtra Translator needs, or,
# given package names, just those (scripts/build-windows.sh passes the Windows build's).
# Idempotent: when everything is present it prints nothing and touches nothing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config g++ clang libclang-rt-14-dev llvm-14
  libglfw3-dev libgl-dev libgl1-mesa-dri libimgui-dev libstb-dev libpng-dev libxtst-dev
  libtesseract-dev tesseract-ocr-eng tesseract-ocr-tur tesseract-ocr-deu
  tesseract-ocr-spa tesseract-ocr-ita tesseract-ocr-por tesseract-ocr
  libjpeg-dev libwebp-dev libcurl4-openssl-dev ca-certificates nlohmann-json3-dev libx11-dev libxrandr-dev libxft-dev libunistring-dev fonts-dejavu-core
  libfreetype-dev libharfbuzz-dev fonts-noto-color-emoji
  libgtest-dev libcpp-httplib-dev libssl-dev openssl
  desktop-file-utils appstream dpkg-dev file man-db lintian
  libxext-dev libxfixes-dev libxrender-dev xvfb xauth xdotool xclip openbox xterm x11-xkb-utils x11-utils x11-apps x11-xserver-utils python3 bc time curl
  libsystemd-dev wl-clipboard
  sway xwayland xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk dbus-daemon pipewire grim
  python3-dbus python3-gi
)

(($#)) && PACKAGES=("$@")
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[[ $(id -u) -eq 0 ]] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
