# Sourced by the comparison scripts. wait_for_bridge NAME PID OUTPUT PATTERN: waits until the
# bridge started in the background as PID has written a line matching PATTERN to OUTPUT, at most
# two minutes (BRIDGE_START_SECONDS, for a large tree); when it ends first, its standard error (OUTPUT.err) is shown. Exits the script on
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
