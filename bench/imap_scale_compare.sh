#!/usr/bin/env bash
# The bridge's IMAP service against a private Dovecot IMAP on one mailbox of a million messages
# (the same bytes on both sides), through one raw client (imap_raw_client time):
#   - STATUS (MESSAGES UIDNEXT UIDVALIDITY UNSEEN), then SELECT in a new session and SELECT again;
#   - UID FETCH (FLAGS UID RFC822.SIZE) of 11 messages at the start, the middle and the end;
#   - UID STORE of a flag on one message in the middle, and of its removal (each kept on disk);
#   - the first SELECT after the bridge started (it reads the archive's flags) against Dovecot's
#     first SELECT in a session;
# goal for each: at most 2x Dovecot's time. Dovecot's index is built by an untimed SELECT first.
# Several rounds, the sides in alternating order, median and range, the load average beside each
# row. Also: the bridge's memory growth over its first SELECT and the FETCHes, per message, and
# the bytes it read from files for the FETCHes (a range must not read the others).
#
# Run from the build folder: bench/imap_scale_compare.sh [ROUNDS]
# CORPUS: a folder whose eml/ holds the messages as .eml files, flat (default: SCRATCH/corpus,
#   made once by MAKE_CORPUS, a corpus maker with the interface of make-corpus.py:
#   OUT small --count N --no-maildir; by default shared/bench/make-corpus.py beside a folder
#   above this one). COUNT: the number of messages made (default 1000000).
# SCRATCH: where Dovecot's Maildir (hard links to the corpus where the file system allows), the
#   peers' state and the figures go (default: a new temporary folder below /tmp, removed at the
#   end). MAILFERRY: the program (default ../cli/mailferry from here).
set -euo pipefail

rounds=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=compare_helpers.sh
source "$here/compare_helpers.sh"
mailferry=${MAILFERRY:-$here/../cli/mailferry}
client=$here/imap_raw_client
count=${COUNT:-1000000}
if [ -n "${SCRATCH:-}" ]; then
    scratch=$SCRATCH
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d /tmp/mailferry-imap-scale.XXXXXX)
fi
chmod 755 "$scratch"  # Dovecot's mail processes run as nobody and read the Maildir
corpus=${CORPUS:-$scratch/corpus}
figures=$scratch/scale-figures.txt
: >"$figures"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

if [ ! -d "$corpus/eml" ]; then
    python3 "${MAKE_CORPUS:-$(find_peer_kit imap_scale_compare make-corpus.py)/make-corpus.py}" "$corpus" small --count "$count" --no-maildir
fi

# Dovecot's Maildir: the same files under Maildir names in the order of the .eml names, so that
# its UIDs follow the bridge's; linked, not copied, as Dovecot never writes a message file. Its
# indexes and UID list go to its own state folder, never into the folder the bridge serves.
maildir=$scratch/Maildir
if [ ! -f "$maildir/done" ]; then
    rm -rf "$maildir"
    python3 - "$corpus/eml" "$maildir" <<'PY'
import os, shutil, sys
eml, maildir = sys.argv[1], sys.argv[2]
for d in ("cur", "new", "tmp"):
    os.makedirs(os.path.join(maildir, d))
for n, name in enumerate(sorted(os.listdir(eml)), 1):
    source = os.path.join(eml, name)
    with open(source, "rb") as f:
        data = f.read()
    crlf = len(data) + data.count(b"\n") - data.count(b"\r\n")
    target = os.path.join(maildir, "cur", "%d.M%06dP4242.bench,S=%d,W=%d:2," % (
        1600000000 + n, n % 1000000, len(data), crlf))
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)
open(os.path.join(maildir, "done"), "w").close()
PY
fi
messages=$(find "$maildir/cur" -maxdepth 1 -type f | wc -l)
chmod -R a+rX "$corpus/eml" "$maildir"
echo bench >"$scratch/password"
chmod 600 "$scratch/password"  # the bridge refuses a password file others can read
# The baseline: the bridge serving one message (it refuses a folder with none).
mkdir -p "$scratch/one"
cp "$corpus/eml/$(ls "$corpus/eml" | head -1)" "$scratch/one/"

dovecot_port=$(free_port)
bridge_port=$(free_port)
empty_port=$(free_port)
bridge_pid=
empty_pid=
dovecot() { "$here/dovecot_imap_peer.sh" "$1" "$maildir" "$dovecot_port" "$scratch/dovecot"; }
start_bridge() { # folder imap-port name: the pid in started_pid
    local out=$scratch/$3.out
    : >"$out"  # emptied before the start, so that a former run's lines are not taken for its own
    XDG_STATE_HOME=$scratch/state-$3 XDG_CONFIG_HOME=$scratch/config "$mailferry" serve \
        "$1" --type eml --port "$(free_port)" --imap-port "$2" \
        --password-file "$scratch/password" --keep-running >"$out" 2>"$out.err" &
    started_pid=$!
    BRIDGE_START_SECONDS=3600 wait_for_bridge imap_scale_compare "$started_pid" "$out" 'MAILFERRY STARTED IMAP'
}
cleanup() {
    for pid in $bridge_pid $empty_pid; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    dovecot stop || true
    [ -n "${SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status"; }  # pid field
read_bytes() { awk '$1 == "rchar:" {print $2}' "/proc/$1/io"; }       # pid
load() { cut -d' ' -f1 /proc/loadavg; }

dovecot start
echo "imap_scale_compare: Dovecot builds its index of $messages messages (untimed)" >&2
"$client" time "$dovecot_port" bench bench "SELECT INBOX" "STATUS INBOX (MESSAGES UNSEEN)" >/dev/null
start_bridge "$scratch/one" "$empty_port" one
empty_pid=$started_pid
echo "imap_scale_compare: the bridge searches and checks $messages messages" >&2
start_bridge "$corpus/eml" "$bridge_port" bridge
bridge_pid=$started_pid

middle=$((messages / 2))
status="STATUS INBOX (MESSAGES UIDNEXT UIDVALIDITY UNSEEN)"
items="(FLAGS UID RFC822.SIZE)"
commands=("$status" "SELECT INBOX" "SELECT INBOX" "UID FETCH 1:11 $items"
          "UID FETCH $middle:$((middle + 10)) $items" "UID FETCH $((messages - 10)):$messages $items"
          "UID STORE $middle +FLAGS.SILENT (\\Flagged)" "UID STORE $middle -FLAGS.SILENT (\\Flagged)")
timed() { "$client" time "$1" "$2" bench "${commands[@]}"; }  # port user

# The bridge's first SELECT, alone: the only one that reads the archive's flags.
rss_ready=$(kib "$bridge_pid" VmRSS)
first=$("$client" time "$bridge_port" mailferry bench "SELECT INBOX")
rss_selected=$(kib "$bridge_pid" VmRSS)
echo "bridge-first 0 $(load) ${first%% *}" >>"$figures"

for ((round = 1; round <= rounds; round++)); do
    for side in $( ((round % 2)) && echo "dovecot bridge" || echo "bridge dovecot"); do
        if [ "$side" = dovecot ]; then
            echo "dovecot $round $(load) $(timed "$dovecot_port" bench)" >>"$figures"
        else
            before=$(read_bytes "$bridge_pid")
            line=$(timed "$bridge_port" mailferry)
            echo "bridge $round $(load) $line $(($(read_bytes "$bridge_pid") - before))" >>"$figures"
        fi
    done
    echo "imap_scale_compare: round $round done" >&2
done
rss_served=$(kib "$bridge_pid" VmRSS)
peak=$(kib "$bridge_pid" VmHWM)
empty_peak=$(kib "$empty_pid" VmHWM)

python3 - "$figures" "$messages" "$(nproc)" "$rss_ready" "$rss_selected" "$rss_served" "$peak" \
    "$empty_peak" <<'PY'
import statistics, sys

figures, messages, cores = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rss_ready, rss_selected, rss_served, peak, empty_peak = (int(v) for v in sys.argv[4:9])
runs = {"dovecot": {}, "bridge": {}}  # side -> round -> (load, [seconds per command], status)
first = None
read = []
for line in open(figures):
    side, rnd, load, *rest = line.split(maxsplit=3)
    fields = rest[0].split() if rest else []
    if side == "bridge-first":
        first = (float(load), float(fields[0].split("/")[0]))
        continue
    timed = [f for f in fields if "/" in f]
    if side == "bridge":
        read.append(int(fields[-1]))
    runs[side][int(rnd)] = (float(load), [float(t.split("/")[0]) for t in timed],
                            [int(t.split("/")[1]) for t in timed],
                            line[line.find("("):line.rfind(")") + 1])

rounds = sorted(set(runs["bridge"]) & set(runs["dovecot"]))
loads = [runs[s][r][0] for s in runs for r in rounds]
print(f"\n{messages:,} messages in one mailbox; rounds: {len(rounds)}; load average (1 min) "
      f"{min(loads):.2f}-{max(loads):.2f} on {cores} cores")
print("| command | Dovecot ms | bridge ms | bridge/Dovecot (range) | goal | | load |")
print("| --- | --- | --- | --- | --- | --- | --- |")
middle = messages // 2
labels = ["STATUS (MESSAGES UIDNEXT UIDVALIDITY UNSEEN)", "SELECT, first in the session",
          "SELECT again", "UID FETCH 1:11 (FLAGS UID RFC822.SIZE)",
          f"UID FETCH {middle}:{middle + 10} (the same)",
          f"UID FETCH {messages - 10}:{messages} (the same)",
          f"UID STORE {middle} +FLAGS.SILENT (\\Flagged)", f"UID STORE {middle} -FLAGS.SILENT (\\Flagged)"]
def row(label, dovecot, bridge, load):
    ratios = [b / d for b, d in zip(bridge, dovecot)]
    ratio = statistics.median(ratios)
    print(f"| {label} | {statistics.median(dovecot) * 1000:.2f} | "
          f"{statistics.median(bridge) * 1000:.2f} | {ratio:.2f} ({min(ratios):.2f}-{max(ratios):.2f}) "
          f"| <= 2.0 | {'met' if ratio <= 2.0 else 'MISSED'} | {load} |")
for i, label in enumerate(labels):
    row(label, [runs["dovecot"][r][1][i] for r in rounds], [runs["bridge"][r][1][i] for r in rounds],
        f"{statistics.median(runs['bridge'][r][0] for r in rounds):.2f}")
dovecot_first = [runs["dovecot"][r][1][1] for r in rounds]
row("the bridge's first SELECT (archive flags read) against Dovecot's first in a session",
    dovecot_first, [first[1]] * len(rounds), f"{first[0]:.2f}")

same = all(runs["bridge"][r][2][3:6] == runs["dovecot"][r][2][3:6] for r in rounds)
statuses = {side: sorted({runs[side][r][3] for r in rounds}) for side in runs}
print(f"the same number of FETCH responses from both: {'yes' if same else 'NO'}; "
      f"STATUS: bridge {statuses['bridge']}, Dovecot {statuses['dovecot']}")
print(f"bytes the bridge read from files in a round (STATUS, SELECTs, 33 messages' FLAGS, UID, "
      f"RFC822.SIZE, two STOREs): median {statistics.median(read):,.0f}")
per = lambda kib: kib * 1024 / messages
print(f"bridge memory: resident {rss_ready / 1024:.1f} MiB when ready ({per(rss_ready):.0f} B a "
      f"message), peak {peak / 1024:.1f} MiB, against {empty_peak / 1024:.1f} MiB serving one "
      f"message: {per(peak - empty_peak):.0f} B a message")
print(f"growth over the first SELECT: {per(rss_selected - rss_ready):.1f} B a message; over the "
      f"rounds after it: {per(rss_served - rss_selected):.1f} B a message (goal: no state a message "
      f"beyond what is kept when ready)")
PY
