#!/usr/bin/env bash
# The app's UI scripts of accounts, capture and the inbox against three service processes on
# one PostgreSQL behind nginx (scripts/run-cluster), a new cluster for each group of scripts
# (each group expects a service of its own). Sending to a user is left out: it switches the
# embedded service off and on, which an app on a service of its own cannot.
# usage: cluster-ui-scripts.sh BUILD_DIR APP ARTIFACTS_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
build=$1 app=$2 artifacts=$3
e2e="$root/tests/e2e"
rm -rf "$artifacts"
mkdir -p "$artifacts"

cluster_pid=""
stop_cluster() {
  if [ -n "$cluster_pid" ]; then
    kill "$cluster_pid" 2>/dev/null || true
    wait "$cluster_pid" 2>/dev/null || true
    cluster_pid=""
  fi
}
trap stop_cluster EXIT

run_group() { # name [--file F]... scripts...
  local name=$1; shift
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ZEDEZADA_NO_BUILD=1 "$root/scripts/run-cluster" --no-app --port "$port" --build "$build" >"$artifacts/$name-cluster.log" 2>&1 &
  cluster_pid=$!
  for _ in $(seq 1 600); do
    grep -q "Ctrl-C stops it" "$artifacts/$name-cluster.log" && break
    kill -0 "$cluster_pid" 2>/dev/null || { cat "$artifacts/$name-cluster.log"; echo "FAILED: the cluster did not start"; exit 1; }
    sleep 0.1
  done
  # The app as run-scripts.sh starts it, pointed at nginx with the settings run-cluster made.
  local config
  config=$(sed -n 's/.*--config \([^ ]*\)$/\1/p' "$artifacts/$name-cluster.log")
  cp "$config" "$artifacts/$name-app.conf"
  cat >"$artifacts/app-on-cluster" <<SCRIPT
#!/bin/sh
exec "$app" --service "http://127.0.0.1:$port/mem/svcs/" --config "$artifacts/$name-app.conf" "\$@"
SCRIPT
  chmod +x "$artifacts/app-on-cluster"
  "$e2e/run-scripts.sh" --app "$artifacts/app-on-cluster" --artifacts "$artifacts/$name" "$@" ||
    { echo "FAILED: $name on the cluster"; exit 1; }
  stop_cluster
}

run_group accounts_register "$e2e/accounts/register.txt"
run_group accounts_login "$e2e/accounts/login.txt"
run_group accounts_account "$e2e/accounts/account.txt"
run_group capture_send_to_event "$e2e/capture/send-to-event.txt"
run_group inbox_two_users "$e2e/inbox/ben-registers.txt" "$e2e/inbox/ann-sends.txt" "$e2e/inbox/ben-reads.txt" "$e2e/inbox/ann-answers.txt"
echo "OK"
