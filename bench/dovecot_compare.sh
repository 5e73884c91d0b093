#!/usr/bin/env bash
# The bridge against a private Dovecot on the same corpus and against the in-memory ceiling
# (pop3-null): for each work, several rounds, each round a Dovecot pass, a ceiling pass and a pass
# of a freshly searched and started bridge (bridge_serve) one right after the other, in an order
# that alternates. Prints the median and range of each round's ratio, with its goal and the load
# average the passes ran at, then the window search against find.
#
# Run from the build folder: bench/dovecot_compare.sh [ROUNDS]
# PEER_KIT: the peer benchmark kit (popbench.cpp, pop3-null.cpp, make-corpus.py,
#   dovecot-peer.sh); by default the first "shared/bench" found above this build folder.
# SCRATCH: where the kit's programs, the corpora and the figures go (default
#   /tmp/mailferry-compare). DOVECOT_PORT, NULL_PORT: the peers' ports (42110, 42111).
# SCALE=1 ends with the archive at full size: bench/scale_compare.sh (a million files and a 20 GiB
#   mbox; about 30 GB of disk and half an hour) and bench/imap_scale_compare.sh (IMAP on a
#   million-message mailbox against Dovecot).
set -euo pipefail

rounds=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=compare_helpers.sh
source "$here/compare_helpers.sh"
scratch=${SCRATCH:-/tmp/mailferry-compare}
dovecot_port=${DOVECOT_PORT:-42110}
null_port=${NULL_PORT:-42111}

kit=$(find_peer_kit dovecot_compare popbench.cpp)
mkdir -p "$scratch"
figures=$scratch/figures.txt
: >"$figures"

for program in popbench pop3-null; do
    [ "$scratch/$program" -nt "$kit/$program.cpp" ] ||
        g++ -O2 -pthread -o "$scratch/$program" "$kit/$program.cpp"
done
for kind in small medium huge; do
    [ -f "$scratch/$kind/manifest.json" ] || python3 "$kit/make-corpus.py" "$scratch/$kind" "$kind" >/dev/null
done
# Dovecot's mail processes run as nobody.
chmod -R a+rX "$scratch"

count_of() { find "$scratch/$1/eml" -type f | wc -l; }
# "key=value" from popbench's summary line.
field() { grep -o "$1=[^ ]*" | head -1 | cut -d= -f2; }

# popbench against one port; prints its summary line. Fails when a client failed.
popbench_run() { # port count options...
    local port=$1 count=$2
    shift 2
    "$scratch/popbench" -n "$count" "$@" 127.0.0.1 "$port" | grep -v '^popbench   client'
}

bridge_pid=
stop_bridge_pass() { [ -n "$bridge_pid" ] && kill "$bridge_pid" 2>/dev/null; bridge_pid=; }
cleanup() {
    stop_bridge_pass
    "$kit/dovecot-peer.sh" stop "$scratch/small/Maildir" "$dovecot_port" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# One pass of a freshly started bridge on KIND; prints popbench's line and the bridge's own one.
bridge_pass() { # kind options...
    local kind=$1
    shift
    local count stop out
    count=$(count_of "$kind")
    stop=$scratch/stop-$$
    out=$scratch/bridge-$$.out
    rm -f "$stop"
    XDG_STATE_HOME=$scratch/state "$here/bridge_serve" "$scratch/$kind/eml" "$count" "$stop" >"$out" 2>"$out.err" &
    bridge_pid=$!
    wait_for_bridge dovecot_compare "$bridge_pid" "$out" '^port '
    local port
    port=$(awk '/^port /{print $2}' "$out")
    popbench_run "$port" "$count" "$@"
    touch "$stop"
    wait "$bridge_pid"
    bridge_pid=
    grep '^window_cpu=' "$out"
}

# Waits until something accepts connections on the port.
wait_for_port() {
    local tries=0
    until (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; do
        tries=$((tries + 1))
        # A loaded machine may take seconds to start a peer.
        [ "$tries" -lt 600 ] || { echo "dovecot_compare: nothing listens on port $1" >&2; exit 2; }
        sleep 0.05
    done
}

# Waits until nothing accepts connections on the port any more: the next pass's peer starts on it.
wait_for_port_free() {
    local tries=0
    while (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -lt 400 ] || { echo "dovecot_compare: port $1 stays taken" >&2; exit 2; }
        sleep 0.05
    done
}

dovecot_pass() { # kind options...
    local kind=$1
    shift
    "$kit/dovecot-peer.sh" start "$scratch/$kind/Maildir" "$dovecot_port" >/dev/null
    wait_for_port "$dovecot_port"
    popbench_run "$dovecot_port" "$(count_of "$kind")" "$@"
    "$kit/dovecot-peer.sh" stop "$scratch/$kind/Maildir" "$dovecot_port" >/dev/null
    wait_for_port_free "$dovecot_port"
}

null_pass() { # kind options...
    local kind=$1
    shift
    local pid
    rm -f "$scratch/null.ready"
    "$scratch/pop3-null" -t 600 --ready-file "$scratch/null.ready" --blank-before-dot "$null_port" \
        "$scratch/$kind/eml" >/dev/null 2>&1 &
    pid=$!
    until [ -s "$scratch/null.ready" ]; do sleep 0.05; done
    popbench_run "$null_port" "$(count_of "$kind")" "$@"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# Records "work side round value" lines: msg/s, MiB/s, setup seconds, the bridge's window CPU and
# resident memory, nsum (the same messages arrived from both) and the one-minute load average.
record() { # work side round line
    local work=$1 side=$2 round=$3 line="$4 load=$(cut -d' ' -f1 /proc/loadavg)"
    for key in msg/s MiB/s setup nsum window_cpu rss_mib msgs load; do
        local value
        value=$(echo "$line" | field "$key" || true)
        [ -n "$value" ] && echo "$work $side $round $key $value" >>"$figures"
    done
    return 0
}

# The works: name, corpus, popbench options.
works=(
    "small1|small|"
    "small20|small|-c 20 --hold 2"
    "pipelined|small|-p 16"
    "medium|medium|"
    "huge|huge|"
)

for ((round = 1; round <= rounds; round++)); do
    for work in "${works[@]}"; do
        IFS='|' read -r name kind options <<<"$work"
        # shellcheck disable=SC2086
        sides=(dovecot null bridge)
        ((round % 2 == 0)) && sides=(bridge null dovecot)
        for side in "${sides[@]}"; do
            line=$("${side}_pass" "$kind" $options | tr '\n' ' ')
            record "$name" "$side" "$round" "$line"
        done
        echo "round $round: $name done" >&2
    done
done

python3 - "$figures" <<'PY'
import os, statistics, sys
from collections import defaultdict

values = defaultdict(dict)  # (work, side, key) -> {round: value}
for line in open(sys.argv[1]):
    work, side, rnd, key, value = line.split()
    values[(work, side, key)][int(rnd)] = value

def ratios(work, key, top, bottom):
    a, b = values[(work, top, key)], values[(work, bottom, key)]
    return [float(a[r]) / float(b[r]) for r in sorted(a) if r in b and float(b[r]) > 0]

def median(work, side, key):
    return statistics.median(float(v) for v in values[(work, side, key)].values())

def row(title, work, key, unit, top, bottom, goal, higher_better=True):
    rs = ratios(work, key, top, bottom)
    m = statistics.median(rs)
    met = m >= goal if higher_better else m <= goal
    sign = ">=" if higher_better else "<="
    loads = [float(v) for side in (top, bottom) for v in values[(work, side, "load")].values()]
    print(f"| {title} | {median(work, bottom, key):,.{3 if unit == 's' else 0}f} {unit} | "
          f"{median(work, top, key):,.{3 if unit == 's' else 0}f} {unit} | {m:.2f} "
          f"({min(rs):.2f}-{max(rs):.2f}) | {sign} {goal} | {'met' if met else 'MISSED'} | "
          f"{statistics.median(loads):.1f} ({min(loads):.1f}-{max(loads):.1f}) |")

print(f"\nrounds: {len(values[('small1', 'bridge', 'msg/s')])}; each ratio: median (range) of the rounds; "
      f"load: the one-minute load average at the end of the passes compared, on {os.cpu_count()} cores")
print("| work | peer | bridge | bridge/peer | goal | | load |")
print("| --- | --- | --- | --- | --- | --- | --- |")
row("10,000 x 4 KiB, 1 client, vs Dovecot", "small1", "msg/s", "msg/s", "bridge", "dovecot", 1.5)
row("same, 20 clients, vs Dovecot", "small20", "msg/s", "msg/s", "bridge", "dovecot", 1.5)
row("same, RETR pipelined 16 deep, vs Dovecot", "pipelined", "msg/s", "msg/s", "bridge", "dovecot", 1.5)
row("200 x 1 MiB, vs Dovecot", "medium", "MiB/s", "MiB/s", "bridge", "dovecot", 3)
row("1 x 256 MiB, vs Dovecot", "huge", "MiB/s", "MiB/s", "bridge", "dovecot", 3)
row("10,000 x 4 KiB, 1 client, vs pop3-null", "small1", "msg/s", "msg/s", "bridge", "null", 0.85)
row("same, 20 clients, vs pop3-null", "small20", "msg/s", "msg/s", "bridge", "null", 0.8)
row("same, RETR pipelined 16 deep, vs pop3-null", "pipelined", "msg/s", "msg/s", "bridge", "null", 0.85)
row("200 x 1 MiB, vs pop3-null", "medium", "MiB/s", "MiB/s", "bridge", "null", 0.85)
row("1 x 256 MiB, vs pop3-null", "huge", "MiB/s", "MiB/s", "bridge", "null", 0.9)
row("login+STAT+LIST+UIDL, 20 clients, vs Dovecot", "small20", "setup", "s", "bridge", "dovecot", 1.0,
    higher_better=False)

for work in ("small1", "small20", "pipelined", "medium", "huge"):
    sums = {side: set(values[(work, side, "nsum")].values()) for side in ("bridge", "dovecot", "null")}
    same = len(sums["bridge"]) == 1 and sums["bridge"] == sums["dovecot"] == sums["null"]
    print(f"{work}: the same messages from all three (nsum): {'yes' if same else 'NO ' + str(sums)}")

def window_cpu_per_10k(work):
    side = values[(work, "bridge", "window_cpu")]
    msgs = values[(work, "bridge", "msgs")]
    return statistics.median(float(side[r]) * 10000 / float(msgs[r]) for r in side if r in msgs)

cpu1, cpu20 = window_cpu_per_10k("small1"), window_cpu_per_10k("small20")
rss20 = median("small20", "bridge", "rss_mib")
print(f"window CPU per 10,000 RETRs: 1 client {cpu1:.3f} s, 20 clients {cpu20:.3f} s (goal <= 0.3 s)")
print(f"bridge resident after the 20-client pass: {rss20:.1f} MiB (goal <= 100 MiB)")
PY

echo
echo "The folder walk against find:"
"$here/scan_bench"
echo
echo "The whole search in the window (listing and check) against find:"
"$here/window_search_bench" 2>/dev/null
echo
echo "Outlook .msg entries against the same messages as .eml:"
"$here/outlook_download_bench"
if [ "${SCALE:-}" = 1 ]; then
    echo
    echo "A million files and a 20 GiB mbox:"
    "$here/scale_compare.sh" 3
    echo
    echo "IMAP on a million-message mailbox against Dovecot:"
    "$here/imap_scale_compare.sh" 3
fi
