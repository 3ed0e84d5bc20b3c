#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarvik with the given arguments.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh"
exe="${TARVIK_BUILD_DIR:-$here/build}/tarvik"
if [ ! -x "$exe" ]; then
  echo "The tarvik program was not built: see the build output above." >&2
  exit 1
fi
exec "$exe" "$@"
