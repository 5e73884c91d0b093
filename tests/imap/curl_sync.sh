#!/usr/bin/env bash
# A sync client made of curl commands: each selectable mailbox into DIR/maildir/<mailbox>/cur, a
# file "<uid>:2,<flags>" per message. A message it holds is never fetched again (only the flags of
# all are), one gone from the server is removed, and a changed UIDVALIDITY, which curl checks on
# every fetch, starts the mailbox anew. Usage: curl_sync.sh PORT USER PASSWORD DIR
set -euo pipefail
port=$1 user=$2 password=$3 dir=$4
base="imap://127.0.0.1:$port"
imap() { curl --silent --show-error --user "$user:$password" "$@" | tr -d '\r'; }

letters_of() {  # IMAP flags -> Maildir info letters, in the order Maildir asks for
    local flags=$1 letters=""
    [[ $flags == *'\Draft'* ]] && letters+=D
    [[ $flags == *'\Flagged'* ]] && letters+=F
    [[ $flags == *'$Forwarded'* ]] && letters+=P
    [[ $flags == *'\Answered'* ]] && letters+=R
    [[ $flags == *'\Seen'* ]] && letters+=S
    [[ $flags == *'\Deleted'* ]] && letters+=T
    echo "$letters"
}

imap "$base/" | sed -n '/\\Noselect/d; s/^\* LIST ([^)]*) "\/" "\(.*\)"$/\1/p' |
while IFS= read -r mailbox; do
    local_box="$dir/maildir/$mailbox"
    validity=$(imap "$base/" -X "STATUS \"$mailbox\" (UIDVALIDITY)" |
               sed -n 's/.*UIDVALIDITY \([0-9]*\).*/\1/p')
    if [[ "$(cat "$local_box/uidvalidity" 2>/dev/null)" != "$validity" ]]; then
        rm -rf "$local_box"
        mkdir -p "$local_box/cur" "$local_box/new" "$local_box/tmp"
        echo "$validity" >"$local_box/uidvalidity"
    fi
    url="$base/${mailbox// /%20}"
    imap "$url" -X 'UID FETCH 1:* (FLAGS)' |
        sed -n 's/^\* [0-9]* FETCH (UID \([0-9]*\) FLAGS (\(.*\)))$/\1 \2/p' >"$local_box/listed"
    for held in "$local_box"/cur/*; do
        [[ -e $held ]] || continue
        uid=${held##*/}
        uid=${uid%%:*}
        grep -q "^$uid " "$local_box/listed" || rm "$held"
    done
    while read -r uid flags; do
        name="$uid:2,$(letters_of "$flags")"
        held=$(compgen -G "$local_box/cur/$uid:2,*" || true)
        if [[ -z $held ]]; then
            imap "$url;UIDVALIDITY=$validity/;UID=$uid" -o "$local_box/tmp/$uid"
            mv "$local_box/tmp/$uid" "$local_box/cur/$name"
        elif [[ $held != "$local_box/cur/$name" ]]; then
            mv "$held" "$local_box/cur/$name"
        fi
    done <"$local_box/listed"
done
