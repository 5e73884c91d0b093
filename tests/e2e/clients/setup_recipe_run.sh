#!/usr/bin/env bash
# Runs a command-line client as the set-up help tells a user to, from the help's own recipe read
# on standard input: written where the recipe says, in HOME, with the password added (the user
# would type it) and, for fetchmail, a delivery into HOME/Maildir/new (the user's mail system
# would deliver it). Then runs the client once, as "Run:" says.
# usage: setup_recipe_run.sh getmail|fetchmail|mpop HOME PASSWORD < RECIPE
set -euo pipefail
client=$1 home=$2 password=$3
recipe=$(cat)
mkdir -p "$home/Maildir/cur" "$home/Maildir/new" "$home/Maildir/tmp"
case $client in
  getmail)
    mkdir -p "$home/.getmail"
    printf '%s\n' "$recipe" | sed "s/^username = .*/&\npassword = $password/" >"$home/.getmail/getmailrc"
    HOME=$home getmail 2>&1
    ;;
  fetchmail)
    cat >"$home/deliver.sh" <<DELIVER
#!/bin/sh
cat >"$home/Maildir/tmp/\$\$" && mv "$home/Maildir/tmp/\$\$" "$home/Maildir/new/\$\$.fetchmail"
DELIVER
    chmod +x "$home/deliver.sh"
    { printf '%s\n' "$recipe" | sed "s/^    user .*/& password \"$password\"/"
      printf '    mda "%s"\n' "$home/deliver.sh"; } >"$home/.fetchmailrc"
    chmod 600 "$home/.fetchmailrc"
    # 1 is fetchmail's "no mail": what a second run should find.
    status=0
    HOME=$home fetchmail --nodetach --nosyslog 2>&1 || status=$?
    [ "$status" -le 1 ] || exit "$status"
    ;;
  mpop)
    printf '%s\n' "$recipe" | sed "s/^user .*/&\npassword $password/" >"$home/.mpoprc"
    chmod 600 "$home/.mpoprc"
    HOME=$home mpop 2>&1
    ;;
  *) echo "unknown client $client" >&2; exit 2 ;;
esac
