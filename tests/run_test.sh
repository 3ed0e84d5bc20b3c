#!/bin/sh
# Runs one test program with its own settings store and no display.
cfg=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-test.XXXXXX") || exit 1
trap 'rm -rf "$cfg"' EXIT
export XDG_CONFIG_HOME="$cfg"
export QT_QPA_PLATFORM="${TARVIK_TEST_PLATFORM:-offscreen}"
"$@"
