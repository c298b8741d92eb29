# Sourced by the scripted-run tests. `start_sample_server SERVER [ARG...]` makes a scratch folder
# ($work, with home/ and shots/ in it), starts the sample server on a free loopback port and sets
# $base to its address; the server stops and the folder goes when the test's shell exits.
# `run_headless FILMFRAME SCRIPT [NAME=VALUE...]` plays a script in the app against that server,
# from shots/ (where its screenshots land), what it prints in $work/filmframe.out and its log in
# $work/filmframe.err; its exit status is
# the app's, or 124 when it ran longer than FILMFRAME_SCRIPT_SECONDS (100); $app_args (an array)
# goes to the app before the script (--screen 414x736). `play_script` takes
# the same arguments and fails the test, showing the app's log, unless the script passed.
# `play_on_sample_server SERVER FILMFRAME SCRIPT [NAME=VALUE...]` starts the server, then plays.

work=
server_pid=
app_args=()
cleanup_sample_server() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  [[ -z "$work" ]] || rm -rf "$work"
}
trap cleanup_sample_server EXIT

start_sample_server() {
  local server=$1
  shift
  work=$(mktemp -d "${TMPDIR:-/tmp}/filmframe-scripted.XXXXXX")
  mkdir -p "$work/home" "$work/shots"
  "$server" --port 0 --quiet --control "$@" >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q '^filmframe-server listening on ' "$work/server.out" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.out"; echo "the sample server exited"; exit 1; }
    sleep 0.1
  done
  base=$(sed -n 's/^filmframe-server listening on //p' "$work/server.out" | head -n 1)
  [[ -n "$base" ]] || { echo "the sample server did not say where it listens"; exit 1; }
}

run_headless() {
  local filmframe=$1 script=$2
  shift 2
  (cd "$work/shots" &&
    exec env -u DISPLAY -u WAYLAND_DISPLAY FILMFRAME_HOME="$work/home" FILMFRAME_API_BASE="$base" \
      FILMFRAME_NETWORK_STATUS=wifi "$@" "$filmframe" --headless "${app_args[@]}" --script "$script" \
        >"$work/filmframe.out" 2>"$work/filmframe.err") &
  local app=$! waited=0
  # An app that stops making progress shows where it stands (every thread's stack, where gdb is
  # installed, and its last log lines) before the test's own time runs out and takes it silently.
  while kill -0 "$app" 2>/dev/null && ((waited < ${FILMFRAME_SCRIPT_SECONDS:-100} * 10)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$app" 2>/dev/null; then
    echo "the app is still running after ${FILMFRAME_SCRIPT_SECONDS:-100} s"
    if command -v gdb >/dev/null; then
      gdb -batch -p "$app" -ex "thread apply all bt 30" 2>/dev/null | grep -E '^(Thread|#)' | head -n 300 || true
    fi
    kill -9 "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    tail -n 40 "$work/filmframe.err"
    return 124
  fi
  wait "$app"
}

play_script() {
  local status=0
  run_headless "$@" || status=$?
  if [[ $status -ne 0 ]]; then
    cat "$work/filmframe.out" "$work/filmframe.err"
    echo "filmframe exited with $status"
    exit 1
  fi
}

play_on_sample_server() {
  start_sample_server "$1"
  shift
  play_script "$@"
}

# Fails the test unless every named screenshot was written.
expect_screenshots() {
  local shot
  for shot in "$@"; do
    [[ -s "$work/shots/$shot" ]] || { echo "no screenshot $shot"; exit 1; }
  done
}
