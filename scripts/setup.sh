#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Horavelle needs.
# Idempotent and non-interactive; run as root (or through sudo) on Debian 12.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # libraries
  libfmt-dev libexpat1-dev librsvg2-dev libcairo2-dev libfontconfig-dev
  libsdl2-dev libepoxy-dev libx11-dev libxtst-dev libxfixes-dev libpcre2-dev
  qt6-base-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # running without a GPU or display: Mesa's software renderer and a virtual X server
  libgl1-mesa-dri libegl-mesa0 xvfb xauth x11-utils x11-apps imagemagick
  # fonts that face drawings name (metric-compatible Times, Arial, Courier)
  fonts-liberation2 fonts-dejavu-core fontconfig
  # Windows resource script check
  llvm-14
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
