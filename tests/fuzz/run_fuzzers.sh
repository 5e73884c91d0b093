#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each (default 60), all at once, each on a copy
# of its seed corpus, and fails on any crash, sanitizer report, leak, time-out or missing target.
# Builds nothing. Usage: run_fuzzers.sh BUILD_DIR [SECONDS]
# Inputs that broke a target are kept in BUILD_DIR/fuzz-artifacts/TARGET/.
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=${2:-60}
corpora=$(cd "$(dirname "$0")/corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

targets=()
for corpus in "$corpora"/*/; do
    targets+=("$(basename "$corpus")")
done

run_target() {
    local name=$1
    local binary=$build/tests/fuzz/$name
    local artifacts=$build/fuzz-artifacts/$name
    mkdir -p "$work/$name" "$artifacts"
    cp "$corpora/$name"/* "$work/$name/"
    "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$work/$name" >"$work/$name.log" 2>&1
}

failed=0
for name in "${targets[@]}"; do
    if [ ! -x "$build/tests/fuzz/$name" ]; then
        echo "$name: not built in $build"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1

pids=()
for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
done

for i in "${!targets[@]}"; do
    name=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log")
    if [ "$status" -eq 0 ]; then
        echo "$name: ${runs:-?} executions in $seconds s, no failure"
    else
        echo "$name: FAILED (exit $status) after ${runs:-?} executions; inputs in $build/fuzz-artifacts/$name"
        tail -n 40 "$work/$name.log"
        failed=1
    fi
done
exit "$failed"
