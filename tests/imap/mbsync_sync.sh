#!/usr/bin/env bash
# mbsync pulling the whole account into a Maildir tree.
# Usage: mbsync_sync.sh PORT USER PASSWORD DIR [CAFILE]; with CAFILE over STARTTLS, trusting it alone.
# Leaves DIR/maildir/<mailbox>/cur/* behind for the caller to compare.
set -euo pipefail
port=$1 user=$2 password=$3 dir=$4 cafile=${5:-}
tls="SSLType None"
[ -n "$cafile" ] && tls="SSLType STARTTLS
CertificateFile $cafile"
mkdir -p "$dir/maildir"
cat >"$dir/mbsyncrc" <<CONFIG
IMAPAccount bridge
Host 127.0.0.1
Port $port
User $user
Pass "$password"
$tls
AuthMechs PLAIN

IMAPStore remote
Account bridge

MaildirStore local
Path $dir/maildir/
Inbox $dir/maildir/INBOX
SubFolders Verbatim

Channel all
Far :remote:
Near :local:
Patterns *
Create Near
Sync Pull
SyncState *
CONFIG
exec mbsync -c "$dir/mbsyncrc" -a
