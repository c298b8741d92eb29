#!/usr/bin/env bash
# Plays one of the screen walks (tests/shell/walks) on a fresh app home against the sample server,
# on the screen size given, and passes when every line passed, every `check` included.
#   walk_screens.sh SERVER FILMFRAME WALK WIDTHxHEIGHT
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"
start_sample_server "$1"
app_args=(--screen "$4")
play_script "$2" "$3"
echo "walk passed on $4"
