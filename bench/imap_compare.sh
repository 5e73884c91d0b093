#!/usr/bin/env bash
# mbsync pulling a tree of 10,000 messages in 20 folders from the bridge's IMAP service against the
# same messages served by a private Dovecot IMAP, in the same run: several rounds, each a pass of
# each side in alternating order, every pass into an empty local Maildir tree. The bridge is
# started afresh for each pass (mailferry serve --keep-running); Dovecot runs throughout, its index
# built by an untimed pass first. Prints the median rates, the median (range) of the rounds'
# ratios with the goal (at least 1.2x Dovecot's rate), and the bridge's peak resident memory for
# 2,000 against 10,000 messages.
#
# Run from the build folder: bench/imap_compare.sh [ROUNDS]
# SCRATCH: where the trees, the pulled copies and the peer's state go (default: a new temporary
#   folder, removed at the end). MAILFERRY: the program (default ../cli/mailferry from here).
set -euo pipefail

rounds=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=compare_helpers.sh
source "$here/compare_helpers.sh"
mailferry=${MAILFERRY:-$here/../cli/mailferry}
if [ -n "${SCRATCH:-}" ]; then
    scratch=$SCRATCH
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d /tmp/mailferry-imap-compare.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
fi
# Dovecot's mail processes run as nobody and read the tree.
chmod 755 "$scratch"
figures=$scratch/figures.txt
: >"$figures"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
dovecot_port=$(free_port)
imap_port=$(free_port)
pop3_port=$(free_port)
for tree in "10000 20" "2000 20"; do
    read -r count folders <<<"$tree"
    [ -f "$scratch/tree$count/done" ] || python3 "$here/imap_tree.py" "$scratch/tree$count" "$count" "$folders"
done
chmod -R a+rX "$scratch"
echo bench >"$scratch/password"
chmod 600 "$scratch/password"  # the bridge refuses a password file others can read

mbsync_config() { # port user local
    cat <<EOF
FSync no

IMAPAccount far
Host 127.0.0.1
Port $1
User $2
Pass bench
SSLType None
AuthMechs LOGIN

IMAPStore far
Account far

MaildirStore near
Path $3/
Inbox $3/INBOX
SubFolders Verbatim

Channel pull
Far :far:
Near :near:
Patterns *
Create Near
Sync Pull
Expunge None
SyncState *
EOF
}

# Pulls everything from the port into an empty local tree; prints "seconds messages bytes".
pull() { # port user
    local local_tree=$scratch/pulled
    rm -rf "$local_tree"
    mkdir -p "$local_tree"
    mbsync_config "$1" "$2" "$local_tree" >"$scratch/mbsyncrc"
    local start end
    start=$(date +%s.%N)
    mbsync -q -c "$scratch/mbsyncrc" pull 2>"$scratch/mbsync.err" ||
        { cat "$scratch/mbsync.err" >&2; exit 2; }
    end=$(date +%s.%N)
    local messages bytes
    messages=$(find "$local_tree" -type f \( -path '*/cur/*' -o -path '*/new/*' \) | wc -l)
    bytes=$(find "$local_tree" -type f \( -path '*/cur/*' -o -path '*/new/*' \) -printf '%s\n' |
        awk '{s += $1} END {print s + 0}')
    echo "$(echo "$end - $start" | bc) $messages $bytes"
}

bridge_pid=
stop_bridge() {
    [ -n "$bridge_pid" ] || return 0
    kill -TERM "$bridge_pid" 2>/dev/null || true
    wait "$bridge_pid" 2>/dev/null || true
    bridge_pid=
}
stop_dovecot() { "$here/dovecot_imap_peer.sh" stop "$scratch/tree10000/Maildir" "$dovecot_port" "$scratch/dovecot"; }
cleanup() {
    stop_bridge
    stop_dovecot || true
    [ -n "${SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

record() { # side round "seconds messages bytes" [peak KiB]
    local seconds messages bytes
    read -r seconds messages bytes <<<"$3"
    echo "$1 $2 $seconds $messages $bytes ${4:-0}" >>"$figures"
}

# One freshly started bridge on tree COUNT: a pull, then its peak resident memory.
bridge_pass() { # count round
    local out=$scratch/bridge.out
    XDG_STATE_HOME=$scratch/state XDG_CONFIG_HOME=$scratch/config "$mailferry" serve \
        "$scratch/tree$1/eml" --type eml --port "$pop3_port" --imap-port "$imap_port" \
        --password-file "$scratch/password" --keep-running >"$out" 2>"$out.err" &
    bridge_pid=$!
    wait_for_bridge imap_compare "$bridge_pid" "$out" 'MAILFERRY STARTED IMAP'
    local result peak
    result=$(pull "$imap_port" mailferry)
    peak=$(awk '/^VmHWM:/ {print $2}' "/proc/$bridge_pid/status")
    stop_bridge
    record "bridge$1" "$2" "$result" "$peak"
}

dovecot_pass() { # round
    record dovecot "$1" "$(pull "$dovecot_port" bench)"
}

"$here/dovecot_imap_peer.sh" start "$scratch/tree10000/Maildir" "$dovecot_port" "$scratch/dovecot"
pull "$dovecot_port" bench >/dev/null  # builds Dovecot's index, untimed

for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
        dovecot_pass "$round"
        bridge_pass 10000 "$round"
    else
        bridge_pass 10000 "$round"
        dovecot_pass "$round"
    fi
    bridge_pass 2000 "$round"
    echo "round $round done" >&2
done

python3 - "$figures" <<'PY'
import statistics, sys
from collections import defaultdict

passes = defaultdict(dict)  # side -> round -> (seconds, messages, bytes, peak KiB)
for line in open(sys.argv[1]):
    side, rnd, seconds, messages, size, peak = line.split()
    passes[side][int(rnd)] = (float(seconds), int(messages), int(size), int(peak))

def rate(p):
    return p[1] / p[0]

bridge, dovecot = passes["bridge10000"], passes["dovecot"]
ratios = [rate(bridge[r]) / rate(dovecot[r]) for r in sorted(bridge) if r in dovecot]
median_ratio = statistics.median(ratios)
print(f"\nrounds: {len(ratios)}; mbsync pulling 10,000 messages in 20 folders, FSync off")
print("| work | Dovecot | bridge | bridge/Dovecot | goal | |")
print("| --- | --- | --- | --- | --- | --- |")
print(f"| pull the whole tree | {statistics.median(rate(p) for p in dovecot.values()):,.0f} msg/s | "
      f"{statistics.median(rate(p) for p in bridge.values()):,.0f} msg/s | {median_ratio:.2f} "
      f"({min(ratios):.2f}-{max(ratios):.2f}) | >= 1.2 | {'met' if median_ratio >= 1.2 else 'MISSED'} |")

pulled = {side: {(p[1], p[2]) for p in passes[side].values()} for side in ("bridge10000", "dovecot")}
same = len(pulled["bridge10000"]) == 1 and pulled["bridge10000"] == pulled["dovecot"]
print(f"the same messages and bytes from both: {'yes' if same else 'NO ' + str(pulled)}")

small = statistics.median(p[3] for p in passes["bridge2000"].values()) / 1024
large = statistics.median(p[3] for p in bridge.values()) / 1024
print(f"bridge peak resident memory: 2,000 messages {small:.1f} MiB, 10,000 messages {large:.1f} MiB "
      f"(x{large / small:.2f} for x5 the messages)")
PY
