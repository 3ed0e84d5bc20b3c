#!/bin/sh
# Runs one test program with its own settings store and no display.
cfg=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-test.XXXXXX") || exit 1
trap 'rm -rf "$cfg"' EXIT
export XDG_CONFIG_HOME="$cfg"
export QT_QPA_PLATFORM="${TARVIK_TEST_PLATFORM:-offscreen}"
# GStreamer never tries JACK: the JACK client locks a database shared by every
# process of the user (/dev/shm/jack_db-<uid>), and a test child killed while
# it holds the lock (the kill tests do that) leaves every later sound test on
# the machine waiting for ever.
export GST_PLUGIN_FEATURE_RANK="jackaudiosink:NONE${GST_PLUGIN_FEATURE_RANK:+,$GST_PLUGIN_FEATURE_RANK}"
"$@"
