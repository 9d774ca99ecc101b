#!/usr/bin/env bash
# The service on PostgreSQL, side by side in one run, on loopback (needs wrk and nginx):
#   bench/server/run-cluster-bench.sh [BUILD_DIR]   (default: build; about 2 minutes)
# For each of: SQLite with 1 process; PostgreSQL with 1 process; PostgreSQL with 1 and with 3
# processes behind nginx; PostgreSQL with 3 processes loaded directly, one wrk each (one
# durable PostgreSQL: fsync and synchronous commits on, as
# SQLite's synchronous=FULL), it measures
#   - the event list of a user with 100 events (64 connections, ZZ_DURATION, default 10s),
#   - card uploads (a 20 KB JPEG card, 32 connections, ZZ_DURATION), each from another client
#     address behind a trusted proxy,
# and then, on a machine of 8 cores or more, 1 against 3 processes behind nginx with each
# process pinned to its own cores (2/9 of the machine each; the rest for nginx, PostgreSQL and
# wrk), and prints the requests per second with the machine's core count.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
duration="${ZZ_DURATION:-10s}"
threads="${ZZ_THREADS:-4}"
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)"; exit 1; }
command -v nginx >/dev/null || { echo "nginx is missing (apt-get install nginx)"; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" zedezada-server >/dev/null
server="$build/server/zedezada-server"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

work="$(mktemp -d /tmp/zedezada-cluster-bench-XXXXXX)"
chmod 0755 "$work"
pids=()
nginx_pid=""
stop_all() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; nginx_pid=""; fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}
cleanup() { stop_all; "$root/tests/integration/server/postgres-cluster.sh" stop "$work/pg" >/dev/null; rm -rf "$work"; }
trap cleanup EXIT

ZEDEZADA_PG_DURABLE=1 "$root/tests/integration/server/postgres-cluster.sh" start "$work/pg" >/dev/null
socket="$(cat "$work/pg/socket-dir")"
card="$build/assets/demo-cards/demo-card-01.jpg"
wrk_prefix=()
export ZZ_UPLOAD_FILE="$card"

start_processes() { # count database public-url -> ports in $ports
  local count=$1 database=$2 public=$3 i
  ports=()
  for i in $(seq 1 "$count"); do
    local dir="$work/run-$RANDOM-$i"
    mkdir -p "$dir"
    local args=(--port 0 --data-dir "$dir" --trusted-proxy 127.0.0.1)
    if [ -n "$database" ]; then args+=(--database "$database" --files "$work/files-$database_name"); fi
    if [ -n "$public" ]; then args+=(--public-url "$public"); fi
    # With pin_cores set, process i runs on its own share of the cores (as on a machine of its own).
    local prefix=()
    if [ -n "${pin_cores:-}" ]; then
      local first=$(( (i - 1) * pin_cores ))
      prefix=(taskset -c "$first-$(( first + pin_cores - 1 ))")
    fi
    "${prefix[@]}" "$server" "${args[@]}" >"$dir/out" 2>"$dir/log" &
    pids+=($!)
    local port=""
    for _ in $(seq 1 300); do
      if [ -n "$public" ]; then port="$(sed -n 's/^listening on port \([0-9]*\)$/\1/p' "$dir/out" 2>/dev/null || true)"
      else port="$(sed -n 's|^http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$dir/out" 2>/dev/null || true)"; fi
      [ -n "$port" ] && break
      sleep 0.1
    done
    [ -n "$port" ] || { cat "$dir/log"; exit 1; }
    ports+=("$port")
  done
}

start_nginx() { # listen port, upstream ports...
  local listen=$1; shift
  local ups="" p
  for p in "$@"; do ups+="        server 127.0.0.1:$p max_fails=1 fail_timeout=5s;"$'\n'; done
  local prefix="$work/nginx-$listen"
  mkdir -p "$prefix"
  # The load comes as many clients through one more proxy: nginx takes their address from
  # the header (realip) and hands it on.
  sed -e "s|@PREFIX@|$prefix|g" -e "s|@LISTEN@|127.0.0.1:$listen|g" -e "s|@USER@|$(id -un)|g" \
      -e "s|^\(\s*\)listen \(.*\)$|&\n\1set_real_ip_from 127.0.0.1;\n\1real_ip_header X-Forwarded-For;|" \
      "$root/deploy/nginx/zedezada.conf.in" |
    awk -v ups="$ups" '{ if ($0 == "@UPSTREAMS@") printf "%s", ups; else print }' >"$prefix/nginx.conf"
  sed -i 's|access_log .*;|access_log off;|' "$prefix/nginx.conf"
  nginx -q -c "$prefix/nginx.conf" -p "$prefix" -e "$prefix/error.log"
  for _ in $(seq 1 100); do [ -s "$prefix/nginx.pid" ] && break; sleep 0.05; done
  nginx_pid="$(cat "$prefix/nginx.pid")"
}

populate() { # base -> auth, upload_event
  local base=$1 hash
  hash="$(printf 'REZ_Grit_538bench' | sha256sum | cut -d' ' -f1)"
  auth="$(curl -s "${base}acct/createAccount.php?" -d "id=0&uname=bench&email=bench%40example.com&pwhash=$hash&info=i" |
          sed -n 's/.*"auth":"\([0-9a-f]*\)".*/\1/p')"
  [ -n "$auth" ] || { echo "could not register the benchmark user at $base"; exit 1; }
  for i in $(seq 100); do
    curl -s -o /dev/null "${base}events/insertNewEvent.php?" \
      -d "auth=$auth&EvtName=Benchmark%20event%20$i&EvtDesc=d&EvtLoc=Loopback&EvtType=$(( i % 9 + 1 ))&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtTheme=standard"
  done
  upload_event="$(curl -s "${base}events/insertNewEvent.php?" \
      -d "auth=$auth&EvtName=Uploads&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtTheme=standard" |
      sed -n 's/.*"EvtID":"\([0-9]*\)".*/\1/p')"
}

rate() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
measure() { # name base
  local name=$1 base=$2 list upload
  populate "$base"
  export ZZ_AUTH="$auth"
  list="$("${wrk_prefix[@]}" wrk -t"$threads" -c64 -d"$duration" -s "$here/post.lua" "${base}events/getEventList.php?")"
  upload="$("${wrk_prefix[@]}" wrk -t"$threads" -c32 -d"$duration" -s "$here/upload.lua" "${base}images/uploadMemo.php?auth=$auth&rtype=evt&EvtID=$upload_event")"
  local le ue
  le="$(echo "$list" | grep -E 'Socket errors|Non-2xx' | tr '\n' ' ' || true)"
  ue="$(echo "$upload" | grep -E 'Socket errors|Non-2xx' | tr '\n' ' ' || true)"
  printf '%-34s event list %10s req/s   card upload %9s req/s   %s%s\n' "$name" "$(echo "$list" | rate)" "$(echo "$upload" | rate)" \
    "${le:+list: $le}" "${ue:+upload: $ue}" | tee -a "$work/results"
}

# The same load split over the processes with no proxy: one wrk per process at once (the
# connections and threads shared out), the rates added up. Shows what the processes and the
# database do without nginx's share of the machine.
measure_split() { # name base ports...
  local name=$1 base=$2; shift 2
  populate "$base"
  export ZZ_AUTH="$auth"
  local count=$# per_c=$(( 64 / $# )) per_u=$(( 32 / $# )) per_t=$(( threads / $# > 0 ? threads / $# : 1 )) p i=0
  for p in "$@"; do
    wrk -t"$per_t" -c"$per_c" -d"$duration" -s "$here/post.lua" "http://127.0.0.1:$p/mem/svcs/events/getEventList.php?" >"$work/split-list-$i" &
    i=$(( i + 1 ))
  done
  wait_wrk
  i=0
  for p in "$@"; do
    wrk -t"$per_t" -c"$per_u" -d"$duration" -s "$here/upload.lua" \
      "http://127.0.0.1:$p/mem/svcs/images/uploadMemo.php?auth=$auth&rtype=evt&EvtID=$upload_event" >"$work/split-upload-$i" &
    i=$(( i + 1 ))
  done
  wait_wrk
  local list upload
  list="$(cat "$work"/split-list-* | rate | awk '{ s += $1 } END { printf "%.2f", s }')"
  upload="$(cat "$work"/split-upload-* | rate | awk '{ s += $1 } END { printf "%.2f", s }')"
  printf '%-34s event list %10s req/s   card upload %9s req/s   (%d wrk at once)\n' "$name" "$list" "$upload" "$count" | tee -a "$work/results"
}
wait_wrk() { local j; for j in $(jobs -p); do case " ${pids[*]} " in *" $j "*) ;; *) wait "$j" || true ;; esac; done; }

new_database() { # -> database, database_name
  database_name="zz_bench_$RANDOM$RANDOM"
  psql -q -h "$socket" -U zedezada -d postgres -c "CREATE DATABASE $database_name" >/dev/null
  database="postgresql://zedezada@/$database_name?host=$socket"
}

echo "machine: $(nproc) cores; wrk $threads threads; $duration per figure"
database_name=sqlite
start_processes 1 "" ""
measure "SQLite, 1 process" "http://127.0.0.1:${ports[0]}/mem/svcs/"
stop_all

new_database
start_processes 1 "$database" ""
measure "PostgreSQL, 1 process" "http://127.0.0.1:${ports[0]}/mem/svcs/"
stop_all

listen=$(( 20000 + RANDOM % 20000 ))
new_database
start_processes 1 "$database" "http://127.0.0.1:$listen"
start_nginx "$listen" "${ports[@]}"
measure "PostgreSQL, 1 process, nginx" "http://127.0.0.1:$listen/mem/svcs/"
stop_all

listen=$(( listen + 1 ))
new_database
start_processes 3 "$database" "http://127.0.0.1:$listen"
start_nginx "$listen" "${ports[@]}"
measure "PostgreSQL, 3 processes, nginx" "http://127.0.0.1:$listen/mem/svcs/"
stop_all

new_database
start_processes 3 "$database" ""
measure_split "PostgreSQL, 3 processes, no proxy" "http://127.0.0.1:${ports[0]}/mem/svcs/" "${ports[@]}"
stop_all

# Each process on its own cores, as processes on machines of their own would be: one
# process on a third of the service's cores against three on three thirds, nginx, the
# database and wrk on the cores left over.
cores=$(nproc)
if [ "$cores" -ge 8 ] && command -v taskset >/dev/null; then
  pin_cores=$(( cores * 2 / 3 / 3 ))
  rest="$(( pin_cores * 3 ))-$(( cores - 1 ))"
  # New database backends inherit the postmaster's cores.
  taskset -p -c "$rest" "$(head -1 "$socket/data/postmaster.pid")" >/dev/null
  wrk_prefix=(taskset -c "$rest")
  for n in 1 3; do
    listen=$(( listen + 1 ))
    new_database
    start_processes "$n" "$database" "http://127.0.0.1:$listen"
    start_nginx "$listen" "${ports[@]}"
    taskset -a -p -c "$rest" "$nginx_pid" >/dev/null
    for w in $(pgrep -P "$nginx_pid"); do taskset -p -c "$rest" "$w" >/dev/null; done
    measure "PostgreSQL, $n x $pin_cores cores, nginx" "http://127.0.0.1:$listen/mem/svcs/"
    stop_all
  done
  pin_cores=""
  wrk_prefix=()
fi

echo "--- summary ($(nproc) cores)"
cat "$work/results"
