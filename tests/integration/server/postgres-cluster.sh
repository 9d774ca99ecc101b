#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: `start STATE_DIR` initialises one in a new
# temporary folder, listening only on a Unix socket there, and writes that folder into
# STATE_DIR/socket-dir; `stop STATE_DIR` stops it and removes everything.
# As root the server runs as the "postgres" user (PostgreSQL refuses to run as root).
set -euo pipefail

action=${1:?start or stop}
state=${2:?state folder}

bindir=$(pg_config --bindir 2>/dev/null || true)
if [ ! -x "$bindir/initdb" ]; then
  bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
fi
if [ ! -x "$bindir/initdb" ]; then
  echo "postgres-cluster: no initdb found (install postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
  local dir
  dir=$(cat "$state/socket-dir" 2>/dev/null || true)
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state/socket-dir"
}

case "$action" in
  start)
    mkdir -p "$state"
    stop_cluster # one left by an interrupted run
    dir=$(mktemp -d /tmp/zedezada-pg-XXXXXX)
    if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; fi
    chmod 0700 "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U zedezada --auth=trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    # Durability is not under test here (the service's crash tests kill the service, not
    # the database), so the cluster skips syncing unless ZEDEZADA_PG_DURABLE=1 (benchmarks).
    options="-k $dir -c listen_addresses='' -c max_connections=800 -c shared_buffers=256MB"
    if [ "${ZEDEZADA_PG_DURABLE:-0}" != 1 ]; then
      options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    fi
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    chmod 0711 "$dir"
    echo "$dir" >"$state/socket-dir"
    echo "postgres-cluster: started in $dir"
    ;;
  stop)
    stop_cluster
    echo "postgres-cluster: stopped"
    ;;
  *)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
