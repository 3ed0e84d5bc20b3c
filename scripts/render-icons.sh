#!/usr/bin/env bash
# Draws the program's icons: resources/icons/src/*.svg (drawn for Tarvik) to
# the PNG files of the resource bundle, each at its SVG's size; the SVGs of a
# folder under src/ (controls/) go to the folder of that name.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC "$here/scripts/icons/render.cpp" -o "$tmp/render" \
  $(pkg-config --cflags --libs Qt5Gui Qt5Svg)
"$tmp/render" "$here/resources/icons" "$here"/resources/icons/src/*.svg
for dir in "$here"/resources/icons/src/*/; do
  name="$(basename "$dir")"
  mkdir -p "$here/resources/icons/$name"
  "$tmp/render" "$here/resources/icons/$name" "$dir"*.svg
done
