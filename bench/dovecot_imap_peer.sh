#!/usr/bin/env bash
# dovecot_imap_peer.sh start|stop MAILDIR PORT STATE_DIR
#
# A private Dovecot IMAP instance serving MAILDIR (a Maildir++ tree: cur/, new/, tmp/ and a
# .NAME folder per mailbox) on 127.0.0.1:PORT, the peer of imap_compare.sh. It reads only its own
# configuration and keeps its run folder, indexes, log and password file in STATE_DIR; nothing of
# the system's Dovecot is used or started. One user "bench", password "bench", plain login. The
# mail processes run as MAIL_USER (default nobody), who must be able to read MAILDIR.
#
#   start  installs Debian's dovecot-imapd when missing (with service starts blocked, so the
#          system's service stays off), writes the configuration and starts the master.
#   stop   ends the master named by this instance's pid file once its command line shows it is
#          this instance; nothing is ended by name. The indexes stay for a warm restart.
set -euo pipefail

[ $# -eq 4 ] || { echo "usage: $0 start|stop MAILDIR PORT STATE_DIR" >&2; exit 2; }
cmd=$1
maildir=$2
port=$3
dir=$4
case $port in '' | *[!0-9]*) echo "dovecot_imap_peer: bad port '$port'" >&2; exit 2 ;; esac
conf=$dir/dovecot.conf
pidfile=$dir/run/master.pid
mail_user=${MAIL_USER:-nobody}

master_pid() { # the pid, when the pid file names a live master of this instance
    [ -s "$pidfile" ] || return 1
    local pid
    pid=$(cat "$pidfile")
    case $pid in '' | *[!0-9]*) return 1 ;; esac
    [ -r "/proc/$pid/cmdline" ] || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-c $conf" || return 1
    echo "$pid"
}

install_dovecot() {
    [ -x /usr/sbin/dovecot ] && [ -x /usr/lib/dovecot/imap ] && return 0
    echo "dovecot_imap_peer: installing dovecot-imapd" >&2
    local made_policy=0
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d
        chmod 755 /usr/sbin/policy-rc.d
        made_policy=1
        trap 'rm -f /usr/sbin/policy-rc.d' EXIT
    fi
    apt-cache policy dovecot-imapd 2>/dev/null | grep -q 'Candidate: [0-9]' || apt-get update >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y dovecot-imapd >&2
    if [ "$made_policy" = 1 ]; then
        rm -f /usr/sbin/policy-rc.d
        trap - EXIT
    fi
}

write_config() {
    local uid gid
    uid=$(id -u "$mail_user")
    gid=$(id -g "$mail_user")
    mkdir -p "$dir/run" "$dir/state" "$dir/index" "$dir/control" "$dir/home"
    chown "$uid:$gid" "$dir/index" "$dir/control" "$dir/home"
    printf 'bench:{PLAIN}bench::::::\n' >"$dir/passwd"
    chmod 644 "$dir/passwd"
    cat >"$conf" <<EOF
instance_name = dovecot-imap-peer-$port
base_dir = $dir/run
state_dir = $dir/state
protocols = imap
listen = 127.0.0.1
log_path = $dir/dovecot.log
info_log_path = $dir/dovecot.log
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
first_valid_uid = $uid
last_valid_uid = $uid
first_valid_gid = $gid
last_valid_gid = $gid
mail_location = maildir:$maildir:INDEX=$dir/index:CONTROL=$dir/control
mail_max_userip_connections = 100
# A mailbox of a million messages needs more than the 256 MB a mail process may have by default.
default_vsz_limit = 4G
passdb {
  driver = passwd-file
  args = scheme=PLAIN $dir/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$dir/home
}
service imap-login {
  inet_listener imap {
    address = 127.0.0.1
    port = $port
  }
  inet_listener imaps {
    port = 0
  }
}
EOF
}

wait_listening() {
    local i
    for i in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

case $cmd in
start)
    [ -d "$maildir/cur" ] || { echo "dovecot_imap_peer: $maildir has no cur/" >&2; exit 2; }
    maildir=$(cd "$maildir" && pwd)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    conf=$dir/dovecot.conf
    pidfile=$dir/run/master.pid
    if master_pid >/dev/null; then exit 0; fi
    install_dovecot
    runuser -u "$mail_user" -- test -r "$maildir/cur" -a -x "$maildir/cur" ||
        { echo "dovecot_imap_peer: $mail_user cannot read $maildir (set MAIL_USER)" >&2; exit 2; }
    write_config
    # Its own standard streams: the master keeps standard error open for its log process.
    /usr/sbin/dovecot -c "$conf" </dev/null >>"$dir/dovecot.stderr" 2>&1
    wait_listening || { echo "dovecot_imap_peer: not listening on $port" >&2; tail -20 "$dir/dovecot.log" >&2; exit 1; }
    ;;
stop)
    dir=$(cd "$dir" 2>/dev/null && pwd) || exit 0
    conf=$dir/dovecot.conf
    pidfile=$dir/run/master.pid
    pid=$(master_pid) || exit 0
    kill -TERM "$pid"
    for _ in $(seq 1 100); do
        [ -d "/proc/$pid" ] || exit 0
        sleep 0.1
    done
    echo "dovecot_imap_peer: master $pid still there after 10 s" >&2
    exit 1
    ;;
*) echo "usage: $0 start|stop MAILDIR PORT STATE_DIR" >&2; exit 2 ;;
esac
