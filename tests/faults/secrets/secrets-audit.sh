#!/bin/sh
# The secrets audit: runs UI scripts against the reference service through a recording proxy,
# then looks for every secret that went over the wire (password hashes, auth values, upload
# tokens, payment tokens) in what the app left behind: its data folder
# (logs, settings, crash log, outbox, caches), the scripts' output, dumps and failure files.
# Only the credential file (mode 0600) may hold one; the service's own data is not the app's.
# usage: secrets-audit.sh --app ZEDEZADA --server ZEDEZADA_SERVER --artifacts DIR GROUP...
#   GROUP: scripts run one after the other on one data folder, separated by commas
set -u
app= server= artifacts=
while [ $# -gt 0 ]; do
  case "$1" in
    --app) app=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --artifacts) artifacts=$2; shift 2 ;;
    *) break ;;
  esac
done
[ -n "$app" ] && [ -n "$server" ] && [ -n "$artifacts" ] && [ $# -gt 0 ] || {
  echo "usage: secrets-audit.sh --app ZEDEZADA --server ZEDEZADA_SERVER --artifacts DIR GROUP..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$artifacts"
mkdir -p "$artifacts" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-secrets.XXXXXX") || exit 1
service_pid= proxy_pid=
cleanup() {
  [ -n "$proxy_pid" ] && kill "$proxy_pid" 2>/dev/null
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Each group gets a fresh service (its scripts register the same users as other groups') and
# a proxy in front of it; every proxy adds to the one list of secrets.
start_service() {
  rm -f "$work/proxy-port"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "$server" --port "$port" --data-dir "$work/service-$1" >"$artifacts/service-$1.log" 2>&1 &
  service_pid=$!
  python3 "$here/recording-proxy.py" "http://127.0.0.1:$port" "$work/secrets.txt" "$work/proxy-port" &
  proxy_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/proxy-port" ] && curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
  [ -s "$work/proxy-port" ] || { echo "FAILED: the recording proxy did not start"; exit 1; }
  origin="http://127.0.0.1:$(cat "$work/proxy-port")"
  service="$origin/mem/svcs/"
  # The hosts the embedded service would have set, pointed through the proxy as well.
  cat >"$work/hosts.conf" <<HOSTS
INVITE_HOST_KEY = $origin/mem/
PICTURE_HOST_KEY = $origin/mem/pics/
SUPPORT_URL_KEY = $origin/mem/support.html
HOSTS
}
stop_service() {
  kill "$proxy_pid" "$service_pid" 2>/dev/null
  wait "$proxy_pid" "$service_pid" 2>/dev/null
  proxy_pid= service_pid=
}

group_number=0
for group in "$@"; do
  group_number=$((group_number + 1))
  data="$work/data-$group_number"
  mkdir -p "$data"
  start_service "$group_number"
  for script in $(echo "$group" | tr ',' ' '); do
    name=$(basename "$script")
    out="$artifacts/$group_number-$name"
    mkdir -p "$out"
    cp "$script" "$out/$name"
    echo "== $group_number: $name"
    (cd "$out" && "$app" --headless --data-dir "$data" --service "$service" --config "$work/hosts.conf" --script "$name") >"$out/output.log" 2>&1 || {
      tail -n 30 "$out/output.log"; echo "FAILED: $name"; exit 1; }
  done
  stop_service
  cp -r "$data" "$artifacts/data-$group_number"
  rm -f "$artifacts/data-$group_number/credentials.json"
  if [ -f "$data/credentials.json" ]; then
    mode=$(stat -c %a "$data/credentials.json")
    [ "$mode" = 600 ] || { echo "FAILED: credentials.json has mode $mode"; exit 1; }
  fi
done

scripts_pattern='^$'
for group in "$@"; do
  for script in $(echo "$group" | tr ',' ' '); do scripts_pattern="$scripts_pattern\|/$(basename "$script")\$"; done
done
[ -s "$work/secrets.txt" ] || { echo "FAILED: no secret went over the wire: the audit saw nothing to look for"; exit 1; }
count=$(wc -l <"$work/secrets.txt")
found=0
while IFS= read -r secret; do
  # Also the forms a log could take: URI-encoded, and the password hash in upper case.
  for form in "$secret" "$(python3 -c 'import sys,urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$secret")" \
              "$(echo "$secret" | tr 'a-f' 'A-F')"; do
    # The scripts are the test's own input (a card number is typed from one); what the app wrote is the rest.
    hits=$(grep -rlaF -- "$form" "$artifacts" 2>/dev/null | grep -v -e '/service-[0-9]*.log$' -e "$scripts_pattern")
    if [ -n "$hits" ]; then
      echo "FAILED: a secret (${#secret} characters, starting ${secret%"${secret#????}"}) appears in:"
      echo "$hits"
      found=1
    fi
  done
done <"$work/secrets.txt"
[ $found -eq 0 ] || exit 1
echo "OK: $count secrets, none outside the credential file"
