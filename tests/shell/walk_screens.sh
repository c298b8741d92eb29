#!/usr/bin/env bash
# Plays screen walks (tests/shell/walks) one after another on one fresh app home against the
# sample server, on the screen size given: each walk after the first is a later start-up of the
# app. Passes when every line passed, every `check` included.
#   walk_screens.sh SERVER FILMFRAME WIDTHxHEIGHT WALK [WALK...]
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"
start_sample_server "$1"
filmframe=$2
app_args=(--screen "$3")
shift 3
for walk in "$@"; do
  play_script "$filmframe" "$walk"
done
echo "walks passed on ${app_args[1]}"
