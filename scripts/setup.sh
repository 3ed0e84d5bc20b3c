#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine and builds Tarvik.
# Safe to run again: packages already present are skipped, the build is incremental.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5xml5 qttools5-dev-tools
  qt5-image-formats-plugins libpng-dev
  libbenchmark-dev libgtest-dev
  ffmpeg xvfb xauth
)
# The GStreamer backend must come in the same command as the dev package:
# installed on its own it replaces the dev package.
phonon=(libphonon4qt5-dev phonon4qt5-backend-gstreamer gstreamer1.0-plugins-good)

missing=()
for p in "${packages[@]}" "${phonon[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${packages[@]}"
  $sudo_cmd apt-get install -y -q --no-install-recommends "${phonon[@]}"
fi

build="${TARVIK_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TARVIK_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
