#!/usr/bin/env bash
# Starts the built program on a virtual screen with a window manager, as a desktop would show it,
# and saves the whole screen as a PNG a few seconds later (MAILFERRY_SCREENSHOT_DELAY, default 4).
# Usage: screenshot.sh OUTPUT.png [program arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath "$1"); shift
bash "$root/scripts/install-deps.sh" --screenshots

OUTPUT=$output DELAY=${MAILFERRY_SCREENSHOT_DELAY:-4} \
xvfb-run --auto-servernum --server-args='-screen 0 1024x768x24' bash -c '
    openbox & manager=$!
    sleep 1
    "$0" "$@" & program=$!
    sleep "$DELAY"
    import -window root "$OUTPUT"
    kill "$program" "$manager"' "$root/build/cli/mailferry" "$@"
echo "saved $output"
