#!/usr/bin/env bash
# The orders script against a sample server that has shipped one order first; afterwards the
# server must hold the new address once, as the default, and the order as received.
#   scripted_orders.sh SERVER FILMFRAME SCRIPT
set -euo pipefail
source "$(dirname "$0")/../shell/sample_server.sh"
server=$1
filmframe=$2
script=$3
order=d4a5b6c7-0004-4f70-a182-goods0000004

start_sample_server "$server"

curl -sf "$base/__control/ship?uuid=$order" >/dev/null || { echo "the order could not be shipped"; exit 1; }

play_script "$filmframe" "$script"
expect_screenshots orders-01-addresses.png orders-02-orders.png orders-03-points.png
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
