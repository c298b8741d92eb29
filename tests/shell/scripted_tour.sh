#!/usr/bin/env bash
# Plays the tour against the sample server the way scripts/run does without a display: a fresh app
# home, the server on a free loopback port, filmframe headless with the script. Passes when the
# script passes, left its screenshots and used every allowance it makes.
#   scripted_tour.sh SERVER FILMFRAME TOUR [SCREENSHOT...]
# Without screenshot names, those of scripts/tour.ffscript are expected.
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"
server=$1
filmframe=$2
tour=$3
shift 3
shots=("$@")
if ((${#shots[@]} == 0)); then
  shots=(01-guide.png 03-home.png 04-discover.png 05-trailer-page.png 06-film-library.png 07-about-page.png
    08-activity-page.png 09-composer.png 10-fun.png 11-mall.png)
fi

start_sample_server "$server"
play_script "$filmframe" "$tour"
# The network manager's monitor started once launching was over and saw the Wi-Fi.
grep -qF 'network access is ready isWAN 0 isWifi 1' "$work/filmframe.err" ||
  { cat "$work/filmframe.err"; echo "the network monitor never reported"; exit 1; }
expect_screenshots "${shots[@]}"
# The tour is what a newcomer's first `scripts/run` prints: an allowance it no longer needs is a
# warning there.
if grep -q '^unused allowance' "$work/filmframe.out"; then
  grep '^unused allowance' "$work/filmframe.out"
  echo "the tour has allowances that matched nothing"
  exit 1
fi
echo "tour passed"
