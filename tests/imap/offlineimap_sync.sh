#!/usr/bin/env bash
# offlineimap3 pulling the whole account into a Maildir tree, its own state kept in DIR between
# runs. Usage: offlineimap_sync.sh PORT USER PASSWORD DIR
set -euo pipefail
port=$1 user=$2 password=$3 dir=$4
mkdir -p "$dir/maildir"
cat >"$dir/offlineimaprc" <<CONFIG
[general]
accounts = bridge
metadata = $dir/offlineimap-state

[Account bridge]
localrepository = near
remoterepository = far

[Repository near]
type = Maildir
localfolders = $dir/maildir
sep = /

[Repository far]
type = IMAP
remotehost = 127.0.0.1
remoteport = $port
remoteuser = $user
remotepass = $password
ssl = no
starttls = no
readonly = True
CONFIG
exec offlineimap -c "$dir/offlineimaprc" -o -u basic
