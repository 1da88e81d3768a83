#!/usr/bin/env bash
# Starts a private Firebird 3 server for tests: its own root folder, port, lock
# folder and security database with one test user, so the machine's own server and
# its configuration are left alone. Listens on 127.0.0.1 only.
#   firebird-server.sh start DIR PORT USER PASSWORD   -> prints the server pid (USER: e.g. SYSDBA)
#   firebird-server.sh stop DIR   -> the server is gone and its port free, or exit status 1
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
  # SIGTERM, up to 10 s for a clean shutdown, then SIGKILL; fails unless the process
  # is gone and its port no longer accepts connections.
  [ -f "$dir/server.pid" ] || exit 0
  pid=$(cat "$dir/server.pid")
  port=$(sed -n 's/^RemoteServicePort = //p' "$dir/root/firebird.conf" 2>/dev/null || true)
  alive() { kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" != Z ]; }
  listening() { [ -n "$port" ] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do alive || break; sleep 0.1; done
  if alive; then
    kill -KILL "$pid" 2>/dev/null || true
    for _ in $(seq 50); do alive || break; sleep 0.1; done
  fi
  if alive; then echo "firebird-server.sh: server $pid survived SIGKILL" >&2; exit 1; fi
  for _ in $(seq 50); do listening || break; sleep 0.1; done
  if listening; then echo "firebird-server.sh: port $port still accepts connections" >&2; exit 1; fi
  rm -f "$dir/server.pid"
  ;;
esac
