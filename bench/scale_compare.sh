#!/usr/bin/env bash
# The window and the bridge on a lifetime's archive: a tree of 1,000,000 small .eml files and a
# 20 GiB mbox. For each, several rounds, each round `find DIR -type f -exec cat {} +` (for the
# mbox `cat FILE`) and a fresh scale_probe pass one right after the other, in alternating order,
# the cache warmed by one untimed read first. Each probe pass gives the time from Search to the
# bridge listening, the window's longest event-loop stall meanwhile, the peak resident memory
# once serving (against a pass on a folder of one message) and LIST and UIDL of every entry.
# Prints every row with its goal, the median and range of the rounds, and the load average.
#
# Run from the build folder: bench/scale_compare.sh [ROUNDS]
# SCALE_TREE: the folder made by make-corpus.py tree --count 1000000 (made when missing);
# SCALE_MBOX: the mbox file, alone in its folder (made when missing, and then removed at the end,
# as it is large);
# SCALE_ONLY=tree|mbox runs one of them. PEER_KIT: the folder holding make-corpus.py (by default
# the first "shared/bench" above this build folder). SCRATCH: the figures (/tmp/mailferry-scale).
set -euo pipefail

rounds=${1:-3}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=compare_helpers.sh
source "$here/compare_helpers.sh"
scratch=${SCRATCH:-/tmp/mailferry-scale}
tree=${SCALE_TREE:-$scratch/million}
mbox=${SCALE_MBOX:-$scratch/mbox/archive.mbox}
mbox_facts=$scratch/$(basename "$mbox").json
only=${SCALE_ONLY:-}
export BRIDGE_START_SECONDS=${BRIDGE_START_SECONDS:-1200}
mkdir -p "$scratch"
figures=$scratch/scale-figures.txt
: >"$figures"

probe_pid=
made_mbox=
cleanup() {
    [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
    [ -n "$made_mbox" ] && rm -f "$mbox" "$mbox_facts"
    return 0
}
trap cleanup EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }

# One probe pass: prints its "ready" line, then (unless SKIP_LISTING) the LIST and UIDL lines.
probe_pass() { # folder file_type count [skip_listing]
    local stop=$scratch/stop-$$ out=$scratch/probe-$$.out
    rm -f "$stop"
    XDG_STATE_HOME=$scratch/state "$here/scale_probe" "$1" "$2" "$3" "$stop" >"$out" 2>"$out.err" &
    probe_pid=$!
    wait_for_bridge scale_compare "$probe_pid" "$out" '^port '
    grep '^ready ' "$out"
    [ -n "${4:-}" ] || python3 "$here/pop3_listing_probe.py" "$(awk '/^port /{print $2}' "$out")" "$probe_pid" "$3"
    touch "$stop"
    wait "$probe_pid"
    probe_pid=
}

# "key=value" of a line.
field() { grep -o "$1=[^ ]*" | head -1 | cut -d= -f2; }

record() { # corpus round lines...
    local corpus=$1 round=$2
    shift 2
    echo "$corpus $round load $(load | tr ' ' '/')" >>"$figures"
    local line
    for line in "$@"; do
        local what=${line%% *}
        for key in seconds stall_ms entries mean_path peak_kib first_s end_s bytes growth_kib; do
            local value
            value=$(echo "$line" | field "$key" || true)
            [ -n "$value" ] && echo "$corpus $round $what.$key $value" >>"$figures"
        done
    done
    return 0
}

timed() { # command... ; prints the seconds it took
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

read_tree() { find "$tree/eml" -type f -exec cat {} + >/dev/null; }
read_mbox() { cat "$mbox" >/dev/null; }

run_corpus() { # name folder file_type count reader
    local name=$1 folder=$2 type=$3 count=$4 reader=$5 round
    "$reader"  # warms the cache
    for ((round = 1; round <= rounds; round++)); do
        local base peer lines
        base=$(probe_pass "$empty" "$type" 1 skip)
        if ((round % 2)); then
            peer=$(timed "$reader")
            mapfile -t lines < <(probe_pass "$folder" "$type" "$count")
        else
            mapfile -t lines < <(probe_pass "$folder" "$type" "$count")
            peer=$(timed "$reader")
        fi
        record "$name" "$round" "${lines[@]}" "peer seconds=$peer" "${base/ready/empty}"
        echo "round $round: $name done (load $(load))" >&2
    done
}

empty=$scratch/one-message
if [ ! -d "$empty" ]; then
    mkdir -p "$empty/eml" "$empty/mbox"
    printf 'From: a@example.org\r\nSubject: one\r\n\r\nbody\r\n' >"$empty/eml/one.eml"
    printf 'From a@example.org Mon Jan  1 00:00:00 2024\nSubject: one\n\nbody\n\n' >"$empty/mbox/one.mbox"
fi

if [ "$only" != mbox ]; then
    [ -f "$tree/manifest.json" ] ||
        python3 "$(find_peer_kit scale_compare make-corpus.py)/make-corpus.py" "$tree" tree --count 1000000 --no-maildir >/dev/null
    tree_count=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["messages"])' "$tree/manifest.json")
    empty=$scratch/one-message/eml
    run_corpus tree "$tree/eml" '*.EML' "$tree_count" read_tree
fi
if [ "$only" != tree ]; then
    if [ ! -f "$mbox_facts" ]; then
        made_mbox=yes
        mkdir -p "$(dirname "$mbox")"
        python3 "$here/make_mbox.py" "$mbox" >"$mbox_facts"
    fi
    mbox_count=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["messages"])' "$mbox_facts")
    empty=$scratch/one-message/mbox
    run_corpus mbox "$(dirname "$mbox")" 'mbox files' "$mbox_count" read_mbox
fi

python3 - "$figures" <<'PY'
import statistics, sys
from collections import defaultdict

values = defaultdict(dict)  # (corpus, key) -> {round: value}
for line in open(sys.argv[1]):
    corpus, rnd, key, value = line.split()
    values[(corpus, key)][int(rnd)] = value

def series(corpus, key):
    return [float(v) for _, v in sorted(values[(corpus, key)].items())]

def span(xs, fmt):
    return f"{fmt.format(statistics.median(xs))} ({fmt.format(min(xs))}-{fmt.format(max(xs))})"

def verdict(ok):
    return "met" if ok else "MISSED"

for corpus, title in (("tree", ".eml files in one tree"), ("mbox", "messages in one mbox")):
    if not values[(corpus, "ready.seconds")]:
        continue
    rounds = sorted(values[(corpus, "ready.seconds")])
    entries = int(series(corpus, "ready.entries")[0])
    print(f"\n{entries:,} {title}, {len(rounds)} rounds, median (range); "
          f"load average (1/5/15 min) per round: {', '.join(values[(corpus, 'load')][r] for r in rounds)}")
    ready, peer = series(corpus, "ready.seconds"), series(corpus, "peer.seconds")
    ratios = [r / p for r, p in zip(ready, peer)]
    reader = "find -type f -exec cat" if corpus == "tree" else "cat FILE"
    print(f"  Search to serving: {span(ready, '{:.2f}')} s; {reader}: {span(peer, '{:.2f}')} s; "
          f"ratio {span(ratios, '{:.2f}')}x (goal <= 1.5x) {verdict(statistics.median(ratios) <= 1.5)}")
    per_entry = [(p - e) * 1024 / entries for p, e in zip(series(corpus, "ready.peak_kib"), series(corpus, "empty.peak_kib"))]
    path = series(corpus, "ready.mean_path")[0]
    goal = 300 + path
    print(f"  memory per entry: {span(per_entry, '{:.0f}')} B (peak {span([p / 1024 for p in series(corpus, 'ready.peak_kib')], '{:.0f}')} MiB "
          f"against {span([p / 1024 for p in series(corpus, 'empty.peak_kib')], '{:.0f}')} MiB for one message); "
          f"mean path {path:.1f} B; goal <= 300 + {path:.1f} = {goal:.0f} B {verdict(statistics.median(per_entry) <= goal)}")
    stall = series(corpus, "ready.stall_ms")
    print(f"  window's longest event-loop stall during the search: {span(stall, '{:.1f}')} ms (goal <= 100 ms) "
          f"{verdict(statistics.median(stall) <= 100)}")
    for command in ("LIST", "UIDL"):
        first, end = series(corpus, command + ".first_s"), series(corpus, command + ".end_s")
        if not first:
            continue
        growth = series(corpus, command + ".growth_kib")
        size = series(corpus, command + ".bytes")[0] / 1024
        print(f"  {command}: first line {span([f * 1000 for f in first], '{:.1f}')} ms, end {span([e * 1000 for e in end], '{:.0f}')} ms, "
              f"{size / 1024:.1f} MiB; the bridge's peak grew {span([g / 1024 for g in growth], '{:.1f}')} MiB "
              f"(goal: streamed, growth <= 1/8 of the reply) {verdict(statistics.median(growth) <= size / 8)}")
PY
