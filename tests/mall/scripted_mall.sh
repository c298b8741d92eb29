#!/usr/bin/env bash
# A mall script against a fresh sample server; afterwards the server must hold what the script
# did: the member's balance and the orders it placed, each once.
#   scripted_mall.sh SERVER FILMFRAME SCRIPT BALANCE NEW_ORDERS [FAULT_PATH]
# With FAULT_PATH the server drops the connection of that path once, after handling it.
set -euo pipefail
source "$(dirname "$0")/../shell/sample_server.sh"
server=$1
filmframe=$2
script=$3
balance=$4
new_orders=$5
fault_path=${6:-}

start_sample_server "$server"

curl -sf "$base/__control/mall?uid=10001" >"$work/before.json"
if [[ -n "$fault_path" ]]; then
  curl -sf "$base/__control/fault?path=$fault_path&action=closeafter&times=1" >/dev/null ||
    { echo "the fault could not be set"; exit 1; }
fi

play_script "$filmframe" "$script"
[[ -n "$(ls "$work/shots"/*.png 2>/dev/null)" ]] || { echo "no screenshots"; exit 1; }
if [[ -n "${FILMFRAME_KEEP_SHOTS:-}" ]]; then cp "$work"/shots/*.png "$FILMFRAME_KEEP_SHOTS"/; fi

curl -sf "$base/__control/account?mobile=13800138000" >"$work/account.json"
curl -sf "$base/__control/mall?uid=10001" >"$work/after.json"
python3 - "$work/account.json" "$work/before.json" "$work/after.json" "$balance" "$new_orders" <<'PY'
import json, sys
account = json.load(open(sys.argv[1]))
before, after = json.load(open(sys.argv[2])), json.load(open(sys.argv[3]))
balance, new_orders = sys.argv[4], int(sys.argv[5])
assert str(account["integral"]) == balance, f"the account holds {account['integral']} points, not {balance}"
assert after["integral"] == balance, after["integral"]
added = len(after["orders"]) - len(before["orders"])
assert added == new_orders, f"{added} orders were placed, not {new_orders}"
added_records = len(after["records"]) - len(before["records"])
assert added_records == new_orders, f"{added_records} points records were booked, not {new_orders}"
PY
echo "mall run passed"
