#!/usr/bin/env bash
# Plays scripts/studio.ffscript against the sample server and checks what the saves left behind:
# the album's PNG pictures (750 x 900 on the 375-point screen) and the uploads the server kept.
#   studio_save.sh SERVER FILMFRAME SCRIPT
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"

play_on_sample_server "$1" "$2" "$3"
expect_screenshots 11-composer.png 14-triangle-still-3.png 15-composition-texts.png 16-share.png

# Three saves, three PNG pictures of 750 x 900 pixels (the PNG header's width and height).
shopt -s nullglob
pictures=("$work/home/Pictures/filmframe/"*.png)
((${#pictures[@]} == 3)) || { ls -l "$work/home/Pictures/filmframe" || true; echo "expected 3 pictures in the album"; exit 1; }
for picture in "${pictures[@]}"; do
  size=$(od -An -tu1 -j16 -N8 "$picture" | tr -s ' ' | sed 's/^ //')
  [[ "$size" == "0 0 2 238 0 0 3 132" ]] || { echo "$picture is not 750 x 900: $size"; exit 1; }
done

# The server kept the first save (one picture) and the third (the failed second one, then its own).
uploads=$(curl -sf "$base/__control/uploads")
count=$(grep -o '"movieid"' <<<"$uploads" | wc -l)
[[ "$count" == 2 ]] || { echo "expected 2 uploads: $uploads"; exit 1; }
last_parts=$(sed 's/.*"parts":\[\(.*\)\]/\1/' <<<"${uploads%]*}" | grep -o '"filename"' | wc -l)
grep -q '"filename":"1.jpg"' <<<"$uploads" || { echo "the last upload did not carry two pictures: $uploads"; exit 1; }
[[ "$last_parts" -ge 2 ]] || { echo "the last upload did not carry two pictures: $uploads"; exit 1; }
# The album's pictures are the bytes that went up.
for picture in "${pictures[@]}"; do
  sum=$(sha256sum "$picture" | cut -d' ' -f1)
  grep -q "$sum" <<<"$uploads" || { echo "$picture never reached the server"; exit 1; }
done
echo "studio save passed"
