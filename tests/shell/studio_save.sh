#!/usr/bin/env bash
# Plays scripts/studio.ffscript against the sample server and checks what the saves left behind:
# the album's PNG pictures (750 x 900 on the 375-point screen) and the uploads the server kept.
#   studio_save.sh SERVER FILMFRAME SCRIPT
set -euo pipefail
server=$1
filmframe=$2
script=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/filmframe-studio-test.XXXXXX")
server_pid=
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --port 0 --quiet >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^filmframe-server listening on ' "$work/server.out" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.out"; echo "the sample server exited"; exit 1; }
  sleep 0.1
done
base=$(sed -n 's/^filmframe-server listening on //p' "$work/server.out" | head -n 1)
[[ -n "$base" ]] || { echo "the sample server did not say where it listens"; exit 1; }

mkdir -p "$work/home" "$work/shots"
status=0
(cd "$work/shots" &&
  env -u DISPLAY -u WAYLAND_DISPLAY FILMFRAME_HOME="$work/home" FILMFRAME_API_BASE="$base" \
    FILMFRAME_NETWORK_STATUS=wifi "$filmframe" --headless --script "$script" 2>"$work/filmframe.err") || status=$?
if [[ $status -ne 0 ]]; then
  cat "$work/filmframe.err"
  echo "filmframe exited with $status"
  exit 1
fi
for shot in 11-composer.png 14-triangle-still-3.png 15-composition-texts.png 16-share.png; do
  [[ -s "$work/shots/$shot" ]] || { echo "no screenshot $shot"; exit 1; }
done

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
