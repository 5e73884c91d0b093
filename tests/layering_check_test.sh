#!/usr/bin/env bash
# The layering check on small trees of one file each: it passes what the layers allow and fails
# what they forbid. Usage: layering_check_test.sh LAYERING_CHECK
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A Qt header folder with one class header per module.
qt=$work/qt
mkdir -p "$qt/QtCore" "$qt/QtGui" "$qt/QtWidgets"
touch "$qt/QtCore/QString" "$qt/QtGui/QGuiApplication" "$qt/QtWidgets/QWidget" "$qt/QtWidgets/qwidget.h"

# verdict FILE INCLUDE: the check's verdict (pass or fail) on a tree holding FILE with that line.
verdict() {
    local tree=$work/tree
    rm -rf "$tree"
    mkdir -p "$tree/$(dirname "$1")"
    printf '#include %s\n' "$2" >"$tree/$1"
    if bash "$check" "$tree" "$qt" >/dev/null; then echo pass; else echo fail; fi
}

failed=0
while read -r file include expected; do
    [ -z "$file" ] && continue
    actual=$(verdict "$file" "$include")
    if [ "$actual" = "$expected" ]; then
        echo "ok   $file: $include ($expected)"
    else
        echo "FAIL $file: $include gave $actual, expected $expected"
        failed=1
    fi
done <<'CASES'
bridge/a.cpp        "pop3/maildrop.h"           pass
bridge/a.cpp        "delivery/delivery.h"       pass
bridge/a.cpp        "imap/server.h"             pass
bridge/a.cpp        <QString>                   pass
bridge/a.h          "gui/main_window.h"         fail
bridge/a.cpp        "cli/command_line.h"        fail
bridge/a.cpp        <QWidget>                   fail
bridge/a.cpp        <QGuiApplication>           fail
bridge/a.cpp        <QtWidgets/QWidget>         fail
bridge/a.cpp        <QtGui>                     fail
bridge/a.cpp        <qwidget.h>                 fail
gui/a.cpp           "bridge/search_job.h"       pass
gui/a.cpp           <QWidget>                   pass
gui/a.cpp           "cli/headless_bridge.h"     fail
cli/main.cpp        "gui/main_window.h"         pass
delivery/a.cpp      "source/folder_root.h"      pass
delivery/a.cpp      "msg/convert.h"             pass
delivery/a.cpp      "pop3/maildrop.h"           fail
delivery/a.cpp      "imap/server.h"             fail
delivery/a.cpp      "bridge/search_job.h"       fail
pop3/a.cpp          "delivery/delivery.h"       pass
imap/a.cpp          "delivery/delivery.h"       pass
imap/a.cpp          "pop3/maildrop.h"           fail
source/a.cpp        "delivery/delivery.h"       fail
msg/a.cpp           "delivery/delivery.h"       fail
base/a.cpp          "delivery/delivery.h"       fail
pop3/a.cpp          "imap/server.h"             fail
source/a.cpp        "tests/support/temp_dir.h"  fail
CASES
exit "$failed"
