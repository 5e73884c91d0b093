# Sourced by the comparison scripts.

# find_peer_kit NAME FILE: the peer benchmark kit, PEER_KIT when set, else the first "shared/bench"
# holding FILE beside or above this file's folder (a build folder lies inside the checkout, the kit
# beside the checkout). Exits the script when there is none.
find_peer_kit() {
    local name=$1 file=$2 dir
    if [ -n "${PEER_KIT:-}" ]; then
        echo "$PEER_KIT"
        return
    fi
    dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    while [ "$dir" != / ]; do
        for candidate in "$dir/shared/bench" "$dir/../shared/bench"; do
            [ -f "$candidate/$file" ] && { (cd "$candidate" && pwd); return; }
        done
        dir=$(dirname "$dir")
    done
    echo "$name: no peer kit holding $file found; set PEER_KIT" >&2
    exit 2
}

# wait_for_bridge NAME PID OUTPUT PATTERN: waits until the bridge started in the background as PID
# has written a line matching PATTERN to OUTPUT, at most two minutes (BRIDGE_START_SECONDS, for a
# large tree); when it ends first, its standard error (OUTPUT.err) is shown. Exits the script on
# either failure.
wait_for_bridge() {
    local name=$1 pid=$2 out=$3 pattern=$4 waited=0
    until grep -q "$pattern" "$out" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || { cat "$out.err" >&2; exit 2; }
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt "$((${BRIDGE_START_SECONDS:-120} * 10))" ] || { echo "$name: the bridge did not start" >&2; exit 2; }
    done
}
