#!/usr/bin/env bash
# The bridge's IMAP service against a private Dovecot IMAP on the same messages, in the same run,
# through one raw client (imap_raw_client) for both:
#   - pipelined UID FETCH 1:* BODY.PEEK[] of 10,000 messages in 20 folders, with 1 session and
#     with 20 at once (goal: at least 2x Dovecot's messages per second);
#   - UID SEARCH TEXT for a word no message holds over 100,000 messages in one mailbox, which
#     reads every message (Dovecot without a full-text index; goal: at least Dovecot's rate);
#   - the bridge's peak resident memory serving those 100,000 messages (SEARCH, then a FETCH of
#     all), in MiB and bytes a message.
# Several rounds, the sides in alternating order; each side warmed by an untimed pass first. The
# load average is printed beside the figures, as other work on the machine skews them.
#
# Run from the build folder: bench/imap_raw_compare.sh [ROUNDS]
# SCRATCH: where the trees and the peers' state go (default: a new temporary folder, removed at
#   the end). MAILFERRY: the program (default ../app/mailferry from here).
set -euo pipefail

rounds=${1:-3}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=compare_helpers.sh
source "$here/compare_helpers.sh"
mailferry=${MAILFERRY:-$here/../app/mailferry}
client=$here/imap_raw_client
if [ -n "${SCRATCH:-}" ]; then
    scratch=$SCRATCH
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d /tmp/mailferry-imap-raw.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
fi
chmod 755 "$scratch"  # Dovecot's mail processes run as nobody and read the trees
figures=$scratch/figures.txt
: >"$figures"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
for tree in "10000 20" "100000 1"; do
    read -r count folders <<<"$tree"
    [ -f "$scratch/tree$count/done" ] || python3 "$here/imap_tree.py" "$scratch/tree$count" "$count" "$folders"
done
chmod -R a+rX "$scratch"
echo bench >"$scratch/password"
chmod 600 "$scratch/password"  # the bridge refuses a password file others can read
mapfile -t mailboxes < <(cd "$scratch/tree10000/eml" && ls)
large_mailbox=$(cd "$scratch/tree100000/eml" && ls)

declare -A dovecot_port bridge_port bridge_pid
dovecot() { "$here/dovecot_imap_peer.sh" "$1" "$scratch/tree$2/Maildir" "${dovecot_port[$2]}" "$scratch/dovecot$2"; }
start_bridge() { # count
    local out=$scratch/bridge$1.out
    XDG_STATE_HOME=$scratch/state$1 XDG_CONFIG_HOME=$scratch/config "$mailferry" serve \
        "$scratch/tree$1/eml" --type eml --port "$(free_port)" --imap-port "${bridge_port[$1]}" \
        --password-file "$scratch/password" --keep-running >"$out" 2>"$out.err" &
    bridge_pid[$1]=$!
    BRIDGE_START_SECONDS=1800 wait_for_bridge imap_raw_compare "${bridge_pid[$1]}" "$out" 'MAILFERRY STARTED IMAP'
}
cleanup() {
    for count in "${!bridge_pid[@]}"; do
        kill -TERM "${bridge_pid[$count]}" 2>/dev/null || true
        wait "${bridge_pid[$count]}" 2>/dev/null || true
    done
    for count in "${!dovecot_port[@]}"; do dovecot stop "$count" || true; done
    [ -n "${SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

for count in 10000 100000; do
    dovecot_port[$count]=$(free_port)
    bridge_port[$count]=$(free_port)
    dovecot start "$count"
    start_bridge "$count"
done

fetch() { "$client" fetch "$1" "$2" bench "$3" "${mailboxes[@]}"; }        # port user sessions
search() { "$client" search "$1" "$2" bench "$large_mailbox" zebraquagga; }  # port user
record() { echo "$1 $2 $3" >>"$figures"; }                                  # what round figures

# Untimed: Dovecot builds its indexes, both sides read the files into the page cache.
fetch "${dovecot_port[10000]}" bench 1 >/dev/null
fetch "${bridge_port[10000]}" mailferry 1 >/dev/null
search "${dovecot_port[100000]}" bench >/dev/null
search "${bridge_port[100000]}" mailferry >/dev/null

for ((round = 1; round <= rounds; round++)); do
    for sessions in 1 20; do
        if ((round % 2)); then
            record "dovecot-fetch$sessions" "$round" "$(fetch "${dovecot_port[10000]}" bench "$sessions")"
            record "bridge-fetch$sessions" "$round" "$(fetch "${bridge_port[10000]}" mailferry "$sessions")"
        else
            record "bridge-fetch$sessions" "$round" "$(fetch "${bridge_port[10000]}" mailferry "$sessions")"
            record "dovecot-fetch$sessions" "$round" "$(fetch "${dovecot_port[10000]}" bench "$sessions")"
        fi
    done
    if ((round % 2)); then
        record dovecot-search "$round" "$(search "${dovecot_port[100000]}" bench)"
        record bridge-search "$round" "$(search "${bridge_port[100000]}" mailferry)"
    else
        record bridge-search "$round" "$(search "${bridge_port[100000]}" mailferry)"
        record dovecot-search "$round" "$(search "${dovecot_port[100000]}" bench)"
    fi
    echo "round $round done" >&2
done
"$client" fetch "${bridge_port[100000]}" mailferry bench 1 "$large_mailbox" >"$scratch/large-fetch"
peak=$(awk '/^VmHWM:/ {print $2}' "/proc/${bridge_pid[100000]}/status")
load=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$figures" "$peak" "$load" "$(nproc)" "$(cat "$scratch/large-fetch")" <<'PY'
import statistics, sys
from collections import defaultdict

figures, peak_kib, load, cores, large = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
runs = defaultdict(dict)  # what -> round -> numbers
for line in open(figures):
    what, rnd, *numbers = line.split()
    runs[what][int(rnd)] = [float(n) for n in numbers]

def rates(what):  # per round: messages a second
    return {r: n[1] / n[0] for r, n in runs[what].items()}

print(f"\nrounds: {len(runs['bridge-search'])}; load average {load} on {cores} cores")
print("| work | Dovecot | bridge | bridge/Dovecot (range) | goal | |")
print("| --- | --- | --- | --- | --- | --- |")
def row(label, side, unit, goal, rate):
    bridge, dovecot = rate("bridge-" + side), rate("dovecot-" + side)
    ratios = [bridge[r] / dovecot[r] for r in bridge if r in dovecot]
    ratio = statistics.median(ratios)
    print(f"| {label} | {statistics.median(dovecot.values()):,.0f} {unit} | "
          f"{statistics.median(bridge.values()):,.0f} {unit} | {ratio:.2f} "
          f"({min(ratios):.2f}-{max(ratios):.2f}) | >= {goal} | {'met' if ratio >= goal else 'MISSED'} |")
row("UID FETCH 1:* BODY.PEEK[], 10,000 messages in 20 folders, 1 session", "fetch1", "msg/s", 2.0, rates)
row("the same, 20 sessions at once", "fetch20", "msg/s", 2.0, rates)
searched = 100000
row("UID SEARCH TEXT (no match) over 100,000 messages in one mailbox", "search", "msg/s", 1.0,
    lambda what: {r: searched / n[0] for r, n in runs[what].items()})

same_fetch = all({tuple(n[1:]) for n in runs[f"{side}-fetch{s}"].values()} ==
                 {tuple(n[1:]) for n in runs[f"bridge-fetch{s}"].values()}
                 for side in ("dovecot",) for s in (1, 20))
matches = {side: {int(n[1]) for n in runs[f"{side}-search"].values()} for side in ("bridge", "dovecot")}
print(f"the same messages and bytes fetched from both: {'yes' if same_fetch else 'NO'}; "
      f"SEARCH matches: bridge {sorted(matches['bridge'])}, Dovecot {sorted(matches['dovecot'])}")
seconds, messages, size = large.split()
print(f"bridge serving 100,000 messages in one mailbox (SEARCH, then FETCH of all {int(messages):,} "
      f"in {float(seconds):.1f} s): peak resident memory {peak_kib / 1024:.1f} MiB, "
      f"{peak_kib * 1024 / 100000:,.0f} bytes a message")
PY
