#!/usr/bin/env bash
# Downloads every message of a POP3 maildrop with fetchmail, delivering each through an MDA into
# OUTDIR/1, OUTDIR/2, ... in the order received.
# usage: fetchmail_download.sh PORT USER PASSWORD OUTDIR
set -euo pipefail
port=$1 user=$2 password=$3 outdir=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/mda.sh" <<MDA
#!/bin/sh
n=\$(( \$(ls "$outdir" | wc -l) + 1 ))
cat > "$outdir/\$n"
MDA
chmod +x "$work/mda.sh"

cat > "$work/fetchmailrc" <<RC
set no syslog
poll 127.0.0.1 service $port protocol pop3 auth password timeout 30
  user "$user" password "$password" is "$(id -un)" here
  fetchall keep invisible no rewrite sslproto '' no sslcertck
  mda "$work/mda.sh"
RC
chmod 600 "$work/fetchmailrc"

FETCHMAILHOME=$work HOME=$work fetchmail -f "$work/fetchmailrc" --nodetach --nosyslog \
    --pidfile "$work/fetchmail.pid" 2>&1
