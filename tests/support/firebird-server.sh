#!/usr/bin/env bash
# Starts a private Firebird 3 server for tests: its own root folder, port, lock
# folder and security database with one test user, so the machine's own server and
# its configuration are left alone. Listens on 127.0.0.1 only.
#   firebird-server.sh start DIR PORT USER PASSWORD   -> prints the server pid (USER: e.g. SYSDBA)
#   firebird-server.sh stop DIR
set -euo pipefail
cmd="$1"; dir="$2"
sys=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$sys" ] || sys=$(dirname "$(readlink -f /usr/lib/*/firebird/3.0/firebird.msg)")

case "$cmd" in
start)
  port="$3"; user="$4"; password="$5"
  root="$dir/root"
  mkdir -p "$root" "$dir/lock"
  for f in UDF intl lib plugins firebird.msg plugins.conf fbtrace.conf; do
    ln -sfn "$sys/$f" "$root/$f"
  done
  cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
  : > "$root/databases.conf"
  cp /var/lib/firebird/3.0/system/security3.fdb "$root/security3.fdb"
  chmod 600 "$root/security3.fdb"
  export FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock"
  # The test user is created through the embedded engine, which needs no password.
  printf "create or alter user %s password '%s' using plugin Srp;\ncommit;\n" "$user" "$password" \
    | isql-fb -q -user SYSDBA "$root/security3.fdb" >/dev/null
  nohup /usr/sbin/firebird >"$dir/server.log" 2>&1 &
  echo $! > "$dir/server.pid"
  echo $!
  ;;
stop)
  if [ -f "$dir/server.pid" ]; then
    kill "$(cat "$dir/server.pid")" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  ;;
esac
