#!/usr/bin/env bash
# Plays the fun-template tour against the sample server with the synthetic cameras: a fresh app
# home, the server on a free loopback port, filmframe headless with the script. Passes when the
# script passes, exactly one new picture is in the album and the server got one upload of it.
#   fun_tour.sh SERVER FILMFRAME TOUR
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"

play_on_sample_server "$1" "$2" "$3" FILMFRAME_CAMERA=synthetic
expect_screenshots 20-fun-shot.png 21-fun-share.png
pictures=$(find "$work/home/Pictures/filmframe" -maxdepth 1 -type f -name 'IMG_*' 2>/dev/null | wc -l)
[[ "$pictures" -eq 1 ]] || { echo "expected one album picture, found $pictures"; exit 1; }
# The upload runs on after the share screen opened; give it a moment.
for _ in $(seq 50); do
  uploads=$(curl -s "$base/__control/uploads")
  [[ "$uploads" == *'"type":"1"'* ]] && break
  sleep 0.1
done
count=$(grep -o '"movieid"' <<<"$uploads" | wc -l)
[[ "$count" -eq 1 && "$uploads" == *'"type":"1"'* && "$uploads" == *'"movieid":"1001"'* && "$uploads" == *'"id":"10001"'* ]] ||
  { echo "expected one fun upload of movie 1001, the server has: $uploads"; exit 1; }
echo "fun tour passed"
