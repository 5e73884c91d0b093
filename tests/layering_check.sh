#!/usr/bin/env bash
# Fails when a library includes a header of a library above it, or of the tests or the benchmarks,
# and when the bridge (Qt Core alone) includes a header of Qt's GUI or Widgets modules. Every
# library exports the repository root as include path, so the compiler alone would not notice.
# Usage: layering_check.sh REPOSITORY_ROOT [QT_HEADERS_FOLDER]
# With QT_HEADERS_FOLDER (where QtCore/, QtGui/ and QtWidgets/ are), the modules' own headers such
# as <QWidget> and <qwidget.h> count too; without it, only the module forms such as
# <QtWidgets/QWidget> and <QtGui>.
set -euo pipefail
root=$1
qt_headers=${2:-}

# Each library and the libraries it may include besides itself.
declare -A allowed=(
    [base]=""
    [source]="base"
    [net]="base"
    [msg]="base"
    [pst]="base source msg"
    [delivery]="base source msg pst"
    [pop3]="base net source delivery"
    [imap]="base net source delivery"
    [bridge]="base source net msg delivery pop3 imap"
    [gui]="base source net msg delivery pop3 imap bridge"
    [cli]="base source net msg delivery pop3 imap bridge gui"
)
# The libraries that run without a display.
qt_core_only=(bridge)
ours="base|source|net|msg|pst|delivery|pop3|imap|bridge|gui|cli|tests|bench"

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

# The headers of Qt's GUI and Widgets modules, as an include names them.
display_headers="Qt(Gui|Widgets)(/[A-Za-z0-9_.]+)?"
if [ -n "$qt_headers" ]; then
    for module in QtGui QtWidgets; do
        [ -d "$qt_headers/$module" ] || continue
        names=$(find "$qt_headers/$module" -maxdepth 1 -type f -printf '%f|' | sed 's/\./\\./g')
        [ -n "$names" ] && display_headers="$display_headers|${names%|}"
    done
fi
for library in "${qt_core_only[@]}"; do
    [ -d "$root/$library" ] || continue
    while IFS= read -r hit; do
        echo "${hit#"$root/"}: $library/ runs without a display and may not include a GUI header"
        failed=1
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($display_headers)>" \
                 --include='*.h' --include='*.cpp' "$root/$library" || true)
done

[ "$failed" -eq 0 ] && echo "layering: every library includes only those below it"
exit "$failed"
