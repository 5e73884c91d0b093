#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [extra cmake arguments...]
# MAILFERRY_JOBS sets the number of parallel compile jobs (default: one per processor).
set -euo pipefail
dir=$1; shift
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"${MAILFERRY_JOBS:-$(nproc)}"
