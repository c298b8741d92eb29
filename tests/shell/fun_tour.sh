#!/usr/bin/env bash
# Plays the fun-template tour against the sample server with the synthetic cameras: a fresh app
# home, the server on a free loopback port, filmframe headless with the script. Passes when the
# script passes, exactly one new picture is in the album and the server got one upload of it.
#   fun_tour.sh SERVER FILMFRAME TOUR
set -euo pipefail
server=$1
filmframe=$2
tour=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/filmframe-fun-tour.XXXXXX")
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
  env -u DISPLAY -u WAYLAND_DISPLAY FILMFRAME_CAMERA=synthetic FILMFRAME_HOME="$work/home" \
    FILMFRAME_API_BASE="$base" FILMFRAME_NETWORK_STATUS=wifi "$filmframe" --headless --script "$tour") || status=$?
if [[ $status -ne 0 ]]; then
  echo "filmframe exited with $status"
  exit 1
fi
for shot in 20-fun-shot.png 21-fun-share.png; do
  [[ -s "$work/shots/$shot" ]] || { echo "no screenshot $shot"; exit 1; }
done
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
