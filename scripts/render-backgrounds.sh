#!/usr/bin/env bash
# Draws the canvas backgrounds (scripts/backgrounds/render.cpp, drawn for
# Tarvik) into resources/background.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$here/scripts/backgrounds/render.cpp" -o "$tmp/render" \
  $(pkg-config --cflags --libs Qt5Gui)
mkdir -p "$here/resources/background"
"$tmp/render" "$here/resources/background"
