#!/usr/bin/env bash
# Installs what the program needs, builds the program alone, and starts the window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" \
    -DMAILFERRY_BUILD_TESTS=OFF -DMAILFERRY_BUILD_BENCH=OFF -DMAILFERRY_WERROR=OFF
exec "$root/build/cli/mailferry"
