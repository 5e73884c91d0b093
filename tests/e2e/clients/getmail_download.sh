#!/usr/bin/env bash
# Downloads a POP3 maildrop with getmail into the Maildir OUTDIR, leaving the messages on the
# server; STATEDIR keeps getmail's record of the unique-ids it has seen, from one run to the next.
# usage: getmail_download.sh PORT USER PASSWORD STATEDIR OUTDIR
set -euo pipefail
port=$1 user=$2 password=$3 statedir=$4 outdir=$5
mkdir -p "$outdir/cur" "$outdir/new" "$outdir/tmp"
cat > "$statedir/getmailrc" <<RC
[retriever]
type = SimplePOP3Retriever
server = 127.0.0.1
port = $port
username = $user
password = $password
timeout = 30

[destination]
type = Maildir
path = $outdir/

[options]
read_all = false
delete = false
verbose = 1
RC
chmod 600 "$statedir/getmailrc"
HOME=$statedir getmail --getmaildir "$statedir" --rcfile getmailrc 2>&1
