#!/usr/bin/env bash
# The program's command line as a user types it, with no display at all: --help and --version
# print and succeed, a wrong command line says why on standard error and fails with status 2.
# Usage: command_line_test.sh PROGRAM VERSION
set -uo pipefail
program=$1
version=$2
failed=0

# Whether FILE has a line matching the grep -E PATTERN, or for an empty PATTERN, is empty.
matches() {
    local file=$1 pattern=$2
    if [ -z "$pattern" ]; then [ ! -s "$file" ]; else grep -qE "$pattern" "$file"; fi
}

# expect NAME STATUS STDOUT_PATTERN STDERR_PATTERN ARGUMENTS...
expect() {
    local name=$1 status=$2 out_pattern=$3 err_pattern=$4
    shift 4
    local out err rc
    out=$(mktemp) err=$(mktemp)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$out" 2>"$err"
    rc=$?
    if [ "$rc" -ne "$status" ] || ! matches "$out" "$out_pattern" || ! matches "$err" "$err_pattern"; then
        echo "FAIL $name: status $rc (expected $status)"
        echo "  stdout: $(cat "$out")"
        echo "  stderr: $(cat "$err")"
        failed=1
    else
        echo "ok   $name"
    fi
    rm -f "$out" "$err"
}

expect "--help" 0 '^Usage: .*mailferry \[options\] \[FOLDER\]$' '' --help
expect "--version" 0 "^mailferry $version\$" '' --version
expect "-v with a folder" 0 "^mailferry $version\$" '' /tmp -v
expect "unknown option" 2 '' "^Unknown option 'bogus'\.$" --bogus
expect "two folders" 2 '' '^Too many arguments' /tmp /var
expect "serve --help" 0 '^Usage: .*mailferry \[options\] serve FOLDER$' '' serve --help
expect "serve --help names the TLS options" 0 '^ +--tls-required +Every client must start TLS' '' serve --help
expect "serve --help names the TLS ports" 0 '^ +--pop3s-port <N> +While TLS is offered' '' serve --help
expect "serve without a folder" 2 '' '^serve needs one FOLDER\.$' serve
expect "folder without display" 1 '' '^mailferry needs a desktop session' /tmp
exit "$failed"
