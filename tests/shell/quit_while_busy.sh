#!/usr/bin/env bash
# Quits the app at many moments of a busy screen: the home page right after the guide, while its
# pictures are still being fetched and decoded. Every run must exit 0 (no worker of the background
# queues may outlive `main`), and the store each run leaves must read back whole in the next run
# of the same home (which then skips the guide).
#   quit_while_busy.sh SERVER FILMFRAME
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"
server=$1
filmframe=$2
start_sample_server "$server"

# Seconds the script waits on the home page before it ends, and so the app quits.
ends=(0 0.05 0.1 0.15 0.2 0.3 0.4 0.5 0.7 0.9 1.2 1.6)
lanes=4

play_lane() {
  local lane=$1 home="$work/lane$1" status=0 i
  mkdir -p "$home/home" "$home/shots"
  for ((i = lane; i < ${#ends[@]}; i += lanes)); do
    # The first run of a home passes the guide; later ones start on the home page.
    if ((i == lane)); then
      printf '%s\n' "expect-screen GuideViewController" "swipe left" "swipe left" "tap 187,527" >"$home/quit.ffscript"
    else
      : >"$home/quit.ffscript"
    fi
    printf '%s\n' "expect-screen HomePageViewController" "wait ${ends[i]}" >>"$home/quit.ffscript"
    status=0
    (cd "$home/shots" &&
      exec env -u DISPLAY -u WAYLAND_DISPLAY FILMFRAME_HOME="$home/home" FILMFRAME_API_BASE="$base" \
        FILMFRAME_NETWORK_STATUS=wifi timeout 120 "$filmframe" --headless --script "$home/quit.ffscript" \
        2>"$home/run$i.err") || status=$?
    if ((status != 0)); then
      tail -n 20 "$home/run$i.err"
      echo "quitting ${ends[i]} s after the home page appeared: exit $status"
      return 1
    fi
    if grep -F 'is unreadable' "$home/run$i.err"; then
      echo "the store left by the run before ${ends[i]} s was broken"
      return 1
    fi
  done
}

pids=()
for ((lane = 0; lane < lanes; ++lane)); do
  play_lane "$lane" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
((failed == 0)) || exit 1
echo "every quit was clean"
