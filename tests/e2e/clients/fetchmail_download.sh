#!/usr/bin/env bash
# Downloads every message of a POP3 maildrop with fetchmail, delivering each through an MDA into
# OUTDIR/1, OUTDIR/2, ... in the order received.
# usage: fetchmail_download.sh PORT USER PASSWORD OUTDIR [MODE]
# MODE "keep" (the default): RETR every message and leave it on the server.
# MODE "peek": fetchmail's own default, TOP n 99999999 for every message, then DELE.
set -euo pipefail
port=$1 user=$2 password=$3 outdir=$4 mode=${5:-keep}
case $mode in
  keep) retrieval="fetchall keep" ;;
  peek) retrieval="" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/mda.sh" <<MDA
#!/bin/sh
n=\$(( \$(ls "$outdir" | wc -l) + 1 ))
cat > "$outdir/\$n"
MDA
chmod +x "$work/mda.sh"

# Leave each message as received: no Received line (invisible), no address rewriting, no header
# dropped or decoded. What remains is fetchmail's documented change: lines reach the MDA ended by LF.
cat > "$work/fetchmailrc" <<RC
set no syslog
set invisible
poll 127.0.0.1 service $port protocol pop3 auth password timeout 30 bad-header accept
  user "$user" password "$password" is "$(id -un)" here
  $retrieval no rewrite no dropstatus no dropdelivered no mimedecode
  sslproto '' no sslcertck
  mda "$work/mda.sh"
RC
chmod 600 "$work/fetchmailrc"

FETCHMAILHOME=$work HOME=$work fetchmail -f "$work/fetchmailrc" --nodetach --nosyslog \
    --pidfile "$work/fetchmail.pid" 2>&1
