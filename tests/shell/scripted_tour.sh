#!/usr/bin/env bash
# Plays the tour against the sample server the way scripts/run does without a display: a fresh app
# home, the server on a free loopback port, filmframe headless with the script. Passes when the
# script passes and left its screenshots.
#   scripted_tour.sh SERVER FILMFRAME TOUR [SCREENSHOT...]
# Without screenshot names, those of scripts/tour.ffscript are expected.
set -euo pipefail
server=$1
filmframe=$2
tour=$3
shift 3
shots=("$@")
if ((${#shots[@]} == 0)); then
  shots=(01-guide.png 03-home.png 04-discover.png 05-trailer-page.png 06-film-library.png 07-about-page.png
    08-activity-page.png 09-composer.png)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/filmframe-tour-test.XXXXXX")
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
    FILMFRAME_NETWORK_STATUS=wifi "$filmframe" --headless --script "$tour" 2>"$work/filmframe.err") || status=$?
if [[ $status -ne 0 ]]; then
  cat "$work/filmframe.err"
  echo "filmframe exited with $status"
  exit 1
fi
# The network manager's monitor started once launching was over and saw the Wi-Fi.
grep -qF 'network access is ready isWAN 0 isWifi 1' "$work/filmframe.err" ||
  { cat "$work/filmframe.err"; echo "the network monitor never reported"; exit 1; }
for shot in "${shots[@]}"; do
  [[ -s "$work/shots/$shot" ]] || { echo "no screenshot $shot"; exit 1; }
done
echo "tour passed"
