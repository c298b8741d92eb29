#!/usr/bin/env bash
# The account script against a fresh sample server; afterwards the server must hold what the
# script did beyond its screenshots: the feedback it sent, from the member who sent it.
#   scripted_account.sh SERVER FILMFRAME SCRIPT MOBILE FEEDBACK [SCREENSHOT...]
set -euo pipefail
source "$(dirname "$0")/../shell/sample_server.sh"
server=$1
filmframe=$2
script=$3
mobile=$4
feedback=$5
shift 5

start_sample_server "$server"
play_script "$filmframe" "$script"
expect_screenshots "$@"

curl -sf "$base/__control/account?mobile=$mobile" >"$work/account.json"
curl -sf "$base/__control/feedback" >"$work/feedback.json"
python3 - "$work/account.json" "$work/feedback.json" "$feedback" "$mobile" <<'PY'
import json, sys
account, kept = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
text, mobile = sys.argv[3], sys.argv[4]
assert len(kept) == 1, f"the server kept {len(kept)} feedback entries, not 1: {kept}"
assert kept[0]["feedback"] == text, kept[0]
assert kept[0]["contact"] == mobile, kept[0]
assert kept[0]["id"] == account["id"], f"the feedback names {kept[0]['id']}, the member is {account['id']}"
PY
echo "account run passed"
