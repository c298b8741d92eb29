#!/usr/bin/env bash
# A display variable that names a display nobody answers at (a dropped `ssh -X`): the app must say
# so in one line and end with its no-display status at once, not open a window nobody sees and run
# until killed.
#   dead_display.sh FILMFRAME
set -euo pipefail
filmframe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A display number with neither an X socket nor a lock file: nothing answers there.
number=
for n in $(seq 90 190); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then number=$n; break; fi
done
[[ -n "$number" ]] || { echo "no free display number between 90 and 190"; exit 1; }
no_status=3

# Each case: the display variables set, as `env` takes them. A shell over ssh often has no
# XDG_RUNTIME_DIR, where the window systems' libraries print complaints of their own.
cases=(
  "DISPLAY=:$number XDG_RUNTIME_DIR=$work"
  "DISPLAY=:$number"
  "DISPLAY=:$number WAYLAND_DISPLAY=filmframe-nowhere-$number XDG_RUNTIME_DIR=$work"
  "DISPLAY=:$number WAYLAND_DISPLAY=filmframe-nowhere-$number"
  "WAYLAND_DISPLAY=filmframe-nowhere-$number XDG_RUNTIME_DIR=$work"
  "WAYLAND_DISPLAY=filmframe-nowhere-$number"
)
failed=0
for vars in "${cases[@]}"; do
  status=0
  # --exit-after ends an app that wrongly runs on unseen, so that the case fails rather than hangs.
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR FILMFRAME_HOME="$work/home" $vars \
    "$filmframe" --exit-after 60 >"$work/out" 2>"$work/err" || status=$?
  lines=$(grep -c . "$work/err" || true)
  if ((status != no_status)); then
    echo "$vars: exit status $status, not $no_status"; failed=1
  elif ((lines != 1)); then
    echo "$vars: $lines lines on stderr, not one"; failed=1
  elif ! grep -q "^filmframe: no display answers (.*DISPLAY=[^ ]*$number" "$work/err"; then
    echo "$vars: the line does not say which display did not answer"; failed=1
  elif ! grep -q -- "--headless" "$work/err"; then
    echo "$vars: the line does not say how to go on"; failed=1
  fi
  if ((failed)); then
    cat "$work/err"
    exit 1
  fi
done
echo "a dead display is reported in one line"
