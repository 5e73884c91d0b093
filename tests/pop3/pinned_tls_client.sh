#!/usr/bin/env bash
# Downloads every message over STLS with fetchmail or mpop, trusting the server's certificate by
# its fingerprint alone, delivering each message into OUTDIR/1, OUTDIR/2, ... in the order received.
# usage: pinned_tls_client.sh fetchmail|mpop PORT USER PASSWORD FINGERPRINT OUTDIR
# fetchmail takes the MD5 fingerprint, mpop the SHA-256 one ("AB:CD:...").
set -euo pipefail
client=$1 port=$2 user=$3 password=$4 fingerprint=$5 outdir=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/mda.sh" <<MDA
#!/bin/sh
n=\$(( \$(ls "$outdir" | wc -l) + 1 ))
cat > "$outdir/\$n"
MDA
chmod +x "$work/mda.sh"

case $client in
fetchmail)
    cat > "$work/rc" <<RC
set no syslog
set invisible
poll 127.0.0.1 service $port protocol pop3 auth password timeout 30 bad-header accept
  user "$user" password "$password" is "$(id -un)" here
  fetchall keep no rewrite no dropstatus no dropdelivered no mimedecode
  sslproto 'TLS1.2+' sslfingerprint "$fingerprint" no sslcertck
  mda "$work/mda.sh"
RC
    chmod 600 "$work/rc"
    FETCHMAILHOME=$work HOME=$work fetchmail -f "$work/rc" --nodetach --nosyslog \
        --pidfile "$work/fetchmail.pid" 2>&1
    ;;
mpop)
    cat > "$work/rc" <<RC
account bridge
host 127.0.0.1
port $port
user $user
password $password
auth user
tls on
tls_starttls on
tls_fingerprint $fingerprint
keep on
only_new off
received_header off
delivery mda "$work/mda.sh"
uidls_file $work/uidls
RC
    chmod 600 "$work/rc"
    HOME=$work mpop -C "$work/rc" bridge 2>&1
    ;;
*) echo "unknown client $client" >&2; exit 2 ;;
esac
