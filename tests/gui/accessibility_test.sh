#!/usr/bin/env bash
# The window's accessible names as a screen reader gets them: the real program on the xcb platform
# under a virtual X server, with a D-Bus session and the accessibility bus, read over AT-SPI.
# Exits 77 (skipped) when those programs are not installed. Usage: accessibility_test.sh PROGRAM
set -euo pipefail
program=$1
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for needed in Xvfb dbus-run-session "$launcher" "$python"; do
    command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
done
"$python" -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

exec dbus-run-session -- bash -c '
    set -euo pipefail
    program=$1 python=$2 check=$3 launcher=$4
    "$launcher" --launch-immediately & bus=$!
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$HOME/display" & server=$!
    trap "kill \$running \$server \$bus 2>/dev/null || true" EXIT
    until [ -s "$HOME/display" ]; do kill -0 $server; sleep 0.1; done
    export DISPLAY=:$(cat "$HOME/display")
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 LANG=C.UTF-8 "$program" &
    running=$!
    "$python" "$check"
' accessibility "$program" "$python" "$here/accessibility_check.py" "$launcher"
