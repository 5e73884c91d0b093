#!/usr/bin/env bash
# dovecot_tls_peer.sh start|stop MAILDIR PORT [CERT KEY]
# A private Dovecot POP3 instance with STLS on 127.0.0.1:PORT serving MAILDIR with the given
# certificate, the peer of tls_bench: user "bench", password "bench", TLS required before a
# login. It reads only its own configuration and keeps everything under /tmp/dovecot-tls-PORT;
# stop ends the master process by the pid its own pid file names. Run as root (Dovecot's mail
# processes run as nobody, who must be able to read MAILDIR); needs dovecot-pop3d.
set -euo pipefail
cmd=$1 maildir=$2 port=$3
case $port in '' | *[!0-9]*) echo "bad port" >&2; exit 2 ;; esac
dir=/tmp/dovecot-tls-$port
conf=$dir/dovecot.conf
case $cmd in
start)
  cert=$4 key=$5
  uid=$(id -u nobody) gid=$(id -g nobody)
  mkdir -p "$dir/run" "$dir/state" "$dir/index" "$dir/control" "$dir/home"
  chown "$uid:$gid" "$dir/index" "$dir/control" "$dir/home"
  cp "$cert" "$dir/cert.pem"
  cp "$key" "$dir/key.pem"
  chmod 600 "$dir/key.pem"
  printf 'bench:{PLAIN}bench::::::\n' >"$dir/passwd"
  cat >"$conf" <<CONF
instance_name = dovecot-tls-$port
base_dir = $dir/run
state_dir = $dir/state
protocols = pop3
listen = 127.0.0.1
log_path = $dir/dovecot.log
ssl = required
ssl_cert = <$dir/cert.pem
ssl_key = <$dir/key.pem
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = plain
first_valid_uid = $uid
last_valid_uid = $uid
mail_location = maildir:$(cd "$maildir" && pwd):INDEX=$dir/index:CONTROL=$dir/control
mail_max_userip_connections = 1000
pop3_no_flag_updates = yes
passdb {
  driver = passwd-file
  args = scheme=PLAIN $dir/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$dir/home
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
}
CONF
  /usr/sbin/dovecot -c "$conf"
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && exit 0
    sleep 0.1
  done
  echo "dovecot did not start; see $dir/dovecot.log" >&2
  exit 1
  ;;
stop)
  pid=$(cat "$dir/run/master.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "-c $conf"; then
    kill "$pid"
  fi
  ;;
*) echo "usage: $0 start|stop MAILDIR PORT [CERT KEY]" >&2; exit 2 ;;
esac
