#!/usr/bin/env bash
# Fails when a library includes a header of a library above it, or of the window, the tests or the
# benchmarks. Every library exports the repository root as include path, so the compiler alone
# would not notice. Usage: layering_check.sh REPOSITORY_ROOT
set -euo pipefail
root=$1

# Each library and the libraries it may include besides itself; app/ may include all of them.
declare -A allowed=(
    [base]=""
    [source]="base"
    [pop3]="base"
    [msg]="base"
    [pst]="base source msg"
    [imap]="base source pop3"
)
ours="base|source|pop3|msg|pst|imap|app|tests|bench"

failed=0
for library in "${!allowed[@]}"; do
    [ -d "$root/$library" ] || continue
    while IFS= read -r hit; do
        line=${hit#*:*:}
        included=$(sed -E 's/.*include[[:space:]]*[<"]([a-z0-9_]+)\/.*/\1/' <<<"$line")
        [ "$included" = "$library" ] && continue
        if [[ " ${allowed[$library]} " != *" $included "* ]]; then
            echo "${hit#"$root/"}: $library/ may not include $included/"
            failed=1
        fi
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($ours)/" \
                 --include='*.h' --include='*.cpp' "$root/$library" || true)
done
[ "$failed" -eq 0 ] && echo "layering: every library includes only those below it"
exit "$failed"
