#!/usr/bin/env bash
# The orders script against a sample server that has shipped one order first; afterwards the
# server must hold the new address once, as the default, and the order as received.
#   scripted_orders.sh SERVER FILMFRAME SCRIPT
set -euo pipefail
server=$1
filmframe=$2
script=$3
order=d4a5b6c7-0004-4f70-a182-goods0000004

work=$(mktemp -d "${TMPDIR:-/tmp}/filmframe-orders-test.XXXXXX")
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

curl -sf "$base/__control/ship?uuid=$order" >/dev/null || { echo "the order could not be shipped"; exit 1; }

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
for shot in orders-01-addresses.png orders-02-orders.png orders-03-points.png; do
  [[ -s "$work/shots/$shot" ]] || { echo "no screenshot $shot"; exit 1; }
done
if [[ -n "${FILMFRAME_KEEP_SHOTS:-}" ]]; then cp "$work"/shots/*.png "$FILMFRAME_KEEP_SHOTS"/; fi

curl -sf "$base/__control/mall?uid=10001" >"$work/mall.json"
python3 - "$work/mall.json" "$order" <<'PY'
import json, sys
mall = json.load(open(sys.argv[1]))
added = [a for a in mall["addresses"] if a["address"] == "体育西路1号"]
assert len(added) == 1, f"the new address is stored {len(added)} times"
assert added[0]["province"] == "广东省 广州市 天河区" and added[0]["city"] == "", added[0]
assert [a["type"] for a in mall["addresses"]].count("1") == 1 and added[0]["type"] == "1", mall["addresses"]
order = [o for o in mall["orders"] if o["uuid"] == sys.argv[2]][0]
assert order["state"] == "2", order
assert mall["integral"] == "320", mall["integral"]
PY
echo "orders run passed"
