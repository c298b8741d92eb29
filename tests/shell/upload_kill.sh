#!/usr/bin/env bash
# A composition survives the app being killed while it uploads, and a save made while an upload
# is still failing goes out after it:
#  1. the upload is held by the server; once it has arrived, filmframe is killed with SIGKILL;
#  2. the next run's save sends both pictures and the retry list ends empty;
#  3. two saves 2.5 s apart, the first failing late: both pictures reach the server.
#   upload_kill.sh SERVER FILMFRAME STUDIO_SCRIPT
set -euo pipefail
source "$(dirname "$0")/sample_server.sh"
server=$1
filmframe=$2
studio=$3
path=/movie/uploadTemplatePic

app_pid=
trap '[[ -z "$app_pid" ]] || kill -9 "$app_pid" 2>/dev/null || true; cleanup_sample_server' EXIT
start_sample_server "$server"

# The way to the composer on the first movie, from the studio script; a later run of the same home
# sees neither the guide nor the day's advert again.
first_way=$(sed -n '1,/^expect "长夜将尽"$/p' "$studio")
later_way=$(grep -v -e '^expect-screen GuideViewController' -e '^swipe left' -e '^tap 187,527' -e '^tap "×"' \
  <<<"$first_way")
save_steps='default isLogin YES
default userid "10001"
tap 344,590
wait 2
tap "保存"
wait 1
expect-screen ShareViewController'
printf '%s\n%s\nwait 120\n' "$first_way" "$save_steps" >"$work/held.ffscript"
printf '%s\n%s\nexpect-count uploadError 0\n' "$later_way" "$save_steps" >"$work/next.ffscript"
printf '%s\n%s\n%s\n' "$later_way" "$save_steps" '
back
wait 2.5
server "/__control/fault/clear?path=/movie/uploadTemplatePic"
tap "保存"
wait 1
expect-screen ShareViewController
expect-count uploadError 0' >"$work/two.ffscript"

app=(env -u DISPLAY -u WAYLAND_DISPLAY FILMFRAME_HOME="$work/home" FILMFRAME_API_BASE="$base"
  FILMFRAME_NETWORK_STATUS=wifi "$filmframe" --headless --script)
run() { "${app[@]}" "$1" 2>>"$work/filmframe.err"; }
requests() { curl -sf "$base/__control/requests?path=$path"; }

# 1. Held upload, then SIGKILL.
curl -sf "$base/__control/fault?path=$path&delay=8000" >/dev/null
# Started as a plain command, not through run(): "$!" of a backgrounded function is the shell
# around it, and killing that shell would leave the app running and its upload going through.
"${app[@]}" "$work/held.ffscript" 2>>"$work/filmframe.err" &
app_pid=$!
curl -sf "$base/__control/wait?path=$path&timeout=60000" >/dev/null ||
  { cat "$work/filmframe.err"; echo "no upload arrived"; exit 1; }
kill -9 "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
curl -sf "$base/__control/fault/clear?path=$path" >/dev/null
curl -sf "$base/__control/requests/clear" >/dev/null

# 2. The next run's save carries the killed one's picture too.
run "$work/next.ffscript" || { cat "$work/filmframe.err"; echo "the second run failed"; exit 1; }
parts=$(requests | grep -o '"filename":"[0-9]*.jpg"' | sort -u | tr '\n' ' ')
[[ "$parts" == '"filename":"0.jpg" "filename":"1.jpg" ' ]] || { requests; echo "expected 0.jpg and 1.jpg"; exit 1; }

# 3. Two saves 2.5 s apart; the first upload fails after 4 s, when the second is already waiting.
curl -sf "$base/__control/requests/clear" >/dev/null
curl -sf "$base/__control/fault?path=$path&delay=4000&action=close" >/dev/null
run "$work/two.ffscript" || { cat "$work/filmframe.err"; echo "the third run failed"; exit 1; }
uploads=$(curl -sf "$base/__control/uploads")
shopt -s nullglob
pictures=("$work/home/Pictures/filmframe/"*.png)
((${#pictures[@]} == 4)) || { echo "expected 4 pictures in the album, found ${#pictures[@]}"; exit 1; }
for picture in "${pictures[@]}"; do
  sum=$(sha256sum "$picture" | cut -d' ' -f1)
  grep -q "$sum" <<<"$uploads" || { echo "$picture never reached the server"; exit 1; }
done
echo "upload kill passed"
