#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVIK_CMAKE_ARGS="-DTARVIK_WERROR=ON ${TARVIK_CMAKE_ARGS:-}" "$here/scripts/setup.sh"
cd "${TARVIK_BUILD_DIR:-$here/build}"
ctest --output-on-failure --parallel "$(nproc)" "$@"
