#!/usr/bin/env bash
# Installs what the suite needs to build and test on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libpoppler-private-dev libpoppler-dev poppler-utils poppler-data
  libfreetype-dev libjpeg62-turbo-dev libfontconfig-dev fonts-liberation
  qt6-base-dev
  libgtest-dev googletest
  imagemagick python3
  python3-olefile python3-xlrd libreoffice-calc-nogui
  libreoffice-writer-nogui pandoc abiword ghostscript
  chromium tidy python3-pil
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
