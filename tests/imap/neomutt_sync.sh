#!/usr/bin/env bash
# neomutt, run on a pseudo-terminal, copying every message of each MAILBOX (as IMAP names it) into
# DIR/maildir/MAILBOX, which is made anew each run; its header and body caches in DIR last between
# runs, so that a message it has read once is never fetched again.
# Usage: neomutt_sync.sh PORT USER PASSWORD DIR MAILBOX...
set -euo pipefail
port=$1 user=$2 password=$3 dir=$4
shift 4
mkdir -p "$dir/bodies"
rm -rf "$dir/maildir"
cat >"$dir/neomuttrc" <<CONFIG
set imap_user="$user"
set imap_pass="$password"
set ssl_starttls=no
set ssl_force_tls=no
set header_cache="$dir/headers"
set message_cachedir="$dir/bodies"
set mbox_type=Maildir
set confirmcreate=no
set confirmappend=no
set wait_key=no
CONFIG
for mailbox in "$@"; do
    url="imap://127.0.0.1:$port/$mailbox"
    keys="<tag-pattern>~A<enter><tag-prefix><copy-message>$dir/maildir/$mailbox<enter><quit>"
    TERM=xterm timeout 60 script -qec "neomutt -n -F '$dir/neomuttrc' -f '$url' -e 'push \"$keys\"'" \
        /dev/null >"$dir/screen.txt"
    if grep -qa "Unable to open\|failed" "$dir/screen.txt"; then
        tr -c '[:print:]\n' ' ' <"$dir/screen.txt" >&2
        exit 1
    fi
done
