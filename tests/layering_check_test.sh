#!/usr/bin/env bash
# The layering check itself: over a made-up tree, each include a library may not make is caught,
# and the ones it may make pass. Usage: layering_check_test.sh LAYERING_CHECK
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# library, the library it includes, whether that is allowed
cases=(
    "delivery source yes"
    "delivery msg yes"
    "delivery pop3 no"
    "delivery imap no"
    "delivery app no"
    "pop3 delivery yes"
    "imap delivery yes"
    "source delivery no"
    "msg delivery no"
    "base delivery no"
)
failed=0
for entry in "${cases[@]}"; do
    read -r library included allowed <<<"$entry"
    rm -rf "${tree:?}"/*
    mkdir -p "$tree/$library"
    printf '#include "%s/thing.h"\n' "$included" >"$tree/$library/user.cpp"
    if bash "$check" "$tree" >/dev/null; then verdict=yes; else verdict=no; fi
    if [ "$verdict" != "$allowed" ]; then
        echo "$library/ including $included/: passed=$verdict, expected $allowed"
        failed=1
    fi
done
[ "$failed" -eq 0 ] && echo "layering check: every case as expected"
exit "$failed"
