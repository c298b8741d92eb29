#!/usr/bin/env bash
# Plays the camera tour against the sample server with the synthetic cameras: a fresh app home,
# the server on a free loopback port, filmframe headless with the script. Passes when the script
# passes, the home camera's photo is in the album and the avatar upload reached the server.
#   camera_tour.sh SERVER FILMFRAME TOUR
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"

play_on_sample_server "$1" "$2" "$3" FILMFRAME_CAMERA=synthetic
expect_screenshots 10-home-camera.png 11-photo-preview.png 12-filter-camera-lomo.png 13-hand-back.png \
  14-avatar-upload.png
ls "$work/home/Pictures/filmframe/"IMG_*.jpg >/dev/null 2>&1 || { echo "no photo in the album"; exit 1; }
uploads=$(curl -s "$base/__control/requests?path=/user/updateAvatar")
[[ "$uploads" == *'"name":"avatar"'* ]] || { echo "no avatar upload reached the server: $uploads"; exit 1; }
echo "camera tour passed"
