#!/usr/bin/env bash
# `mailferry serve` with IMAP on a lifetime's archive: a tree of 1,000,000 small .eml files. Each
# round starts the headless bridge on a folder of one message, then twice on the tree: first with
# no UID list kept (every key numbered and the list written), then again with the list the first
# run left (read, compared and kept); the one-message run goes first or last by round. Each
# run gives the peak resident memory (VmHWM) once it serves POP3 and IMAP and the resident memory
# then (VmRSS); per entry, the peak less the one-message run's, against 300 B plus the mean path.
# Prints every row with its goal, the median and range of the rounds, and the load average.
#
# Run from the build folder: bench/serve_scale_compare.sh [ROUNDS]
# SCALE_TREE: the folder made by make-corpus.py OUT tree --count 1000000 --no-maildir (made when
# missing); PEER_KIT: the folder holding make-corpus.py (by default the first "shared/bench" above
# this build folder). SCRATCH: state folders and figures (/tmp/mailferry-serve-scale).
# MAILFERRY: the program (default ../cli/mailferry from here).
set -euo pipefail

rounds=${1:-3}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=compare_helpers.sh
source "$here/compare_helpers.sh"
mailferry=${MAILFERRY:-$here/../cli/mailferry}
scratch=${SCRATCH:-/tmp/mailferry-serve-scale}
tree=${SCALE_TREE:-$scratch/million}
mkdir -p "$scratch"
figures=$scratch/serve-figures.txt
: >"$figures"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
load() { cut -d' ' -f1-3 /proc/loadavg | tr ' ' '/'; }
kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }  # pid field

bridge_pid=
cleanup() {
    if [ -n "$bridge_pid" ]; then
        kill -TERM "$bridge_pid" 2>/dev/null || true
        wait "$bridge_pid" 2>/dev/null || true
    fi
    return 0
}
trap cleanup EXIT

[ -f "$tree/manifest.json" ] ||
    python3 "$(find_peer_kit serve_scale_compare make-corpus.py)/make-corpus.py" "$tree" tree --count 1000000 --no-maildir >/dev/null
folder=$(cd "$tree/eml" && pwd)
echo bench >"$scratch/password"
chmod 600 "$scratch/password"  # the bridge refuses a password file others can read
one=$scratch/one-message
mkdir -p "$one"
printf 'From: a@example.org\r\nSubject: one\r\n\r\nbody\r\n' >"$one/one.eml"
# The entries' mean path, as the bridge keeps it: the searched folder's files named *.eml in any case.
read -r entries mean_path < <(python3 - "$folder" <<'PY'
import os, sys
count = total = 0
for top, _, names in os.walk(sys.argv[1]):
    for name in names:
        if name.lower().endswith(".eml"):
            count += 1
            total += len(os.path.join(top, name).encode())
print(count, total / count)
PY
)

# One run: serves folder with the state folder given until both services listen, then records
# "name round peak_kib rss_kib load" and stops it.
serve_once() { # name round folder state
    local out=$scratch/$1.out
    : >"$out"
    XDG_STATE_HOME=$4 XDG_CONFIG_HOME=$scratch/config "$mailferry" serve "$3" --type eml \
        --port "$(free_port)" --imap-port "$(free_port)" --password-file "$scratch/password" \
        --keep-running >"$out" 2>"$out.err" &
    bridge_pid=$!
    BRIDGE_START_SECONDS=3600 wait_for_bridge serve_scale_compare "$bridge_pid" "$out" 'MAILFERRY STARTED IMAP'
    echo "$1 $2 $(kib "$bridge_pid" VmHWM) $(kib "$bridge_pid" VmRSS) $(load)" >>"$figures"
    kill -TERM "$bridge_pid"
    wait "$bridge_pid" || true
    bridge_pid=
}

find "$folder" -type f -exec cat {} + >/dev/null  # warms the cache
for ((round = 1; round <= rounds; round++)); do
    state=$scratch/state-$round
    rm -rf "$state" "$scratch/state-one"
    # The kept run needs the fresh one's list; the one-message run goes first or last.
    ((round % 2)) && serve_once one "$round" "$one" "$scratch/state-one"
    serve_once fresh "$round" "$folder" "$state"
    serve_once kept "$round" "$folder" "$state"
    ((round % 2)) || serve_once one "$round" "$one" "$scratch/state-one"
    rm -rf "$state"
    echo "serve_scale_compare: round $round done (load $(load))" >&2
done

python3 - "$figures" "$entries" "$mean_path" <<'PY'
import statistics, sys
from collections import defaultdict

figures, entries, path = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
runs = defaultdict(dict)  # name -> round -> (peak KiB, RSS KiB, load)
for line in open(figures):
    name, rnd, peak, rss, load = line.split()
    runs[name][int(rnd)] = (int(peak), int(rss), load)
rounds = sorted(runs["one"])
goal = 300 + path

def span(xs, fmt="{:.0f}"):
    return f"{fmt.format(statistics.median(xs))} ({fmt.format(min(xs))}-{fmt.format(max(xs))})"

print(f"\nmailferry serve with IMAP, {entries:,} .eml files in one tree, {len(rounds)} rounds, median (range); "
      f"load average (1/5/15 min) per round: {', '.join(runs['one'][r][2] for r in rounds)}")
print(f"  one message: peak {span([runs['one'][r][0] / 1024 for r in rounds])} MiB")
for name, title in (("fresh", "no UID list kept"), ("kept", "the UID list of a run before")):
    peaks = [runs[name][r][0] for r in rounds]
    rsss = [runs[name][r][1] for r in rounds]
    per_entry = [(runs[name][r][0] - runs["one"][r][0]) * 1024 / entries for r in rounds]
    held = [(runs[name][r][1] - runs["one"][r][1]) * 1024 / entries for r in rounds]
    verdict = "met" if statistics.median(per_entry) <= goal else "MISSED"
    print(f"  {title}: peak {span([p / 1024 for p in peaks])} MiB, serving {span([p / 1024 for p in rsss])} MiB; "
          f"per entry peak {span(per_entry)} B, held {span(held)} B; mean path {path:.1f} B; "
          f"goal <= 300 + {path:.1f} = {goal:.0f} B {verdict}")
PY
