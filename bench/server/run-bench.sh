#!/usr/bin/env bash
# Whole-process benchmark of the reference service with wrk on loopback.
#   bench/server/run-bench.sh [BUILD_DIR]   (default: build)
# Builds zedezada-server and the cpp-httplib hello-world baseline, seeds a user with 100
# events in a fresh data folder, then measures with 8 connections:
#   1. the event list of that user (POST events/getEventList.php, EvtID=0),
#   2. cpp-httplib answering the same POST with a reply of the same size, in the same run,
# and the single-connection keep-alive latency of the event list.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
duration="${ZZ_DURATION:-10s}"
threads="${ZZ_THREADS:-4}"

command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)"; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" zedezada-server server_hello_bench >/dev/null

data="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$data"; }
trap cleanup EXIT

"$build/server/zedezada-server" --port 0 --data-dir "$data" > "$data/url" &
pids+=($!)
for _ in $(seq 50); do [ -s "$data/url" ] && break; sleep 0.1; done
base="$(head -1 "$data/url")"
hash="$(printf 'REZ_Grit_538bench' | sha256sum | cut -d' ' -f1)"
auth="$(curl -s "${base}acct/createAccount.php?" -d "id=0&uname=bench&email=bench%40example.com&pwhash=$hash&info=i" |
        sed -n 's/.*"auth":"\([0-9a-f]*\)".*/\1/p')"
[ -n "$auth" ] || { echo "could not register the benchmark user"; exit 1; }
for i in $(seq 100); do
  curl -s -o /dev/null "${base}events/insertNewEvent.php?" \
    -d "auth=$auth&EvtName=Benchmark%20event%20$i&EvtDesc=An%20event%20for%20the%20benchmark&EvtLoc=Loopback&EvtType=$(( i % 9 + 1 ))&EvtStartTime=2027-01-01%2010%3A00%3A00&EvtTheme=standard&EvtLocID=0&EvtPicURL=DM"
done
reply="$(curl -s "${base}events/getEventList.php?" -d "auth=$auth&EvtID=0&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json")"
count="$(echo "$reply" | grep -o '"EvtID"' | wc -l)"
size="$(printf '%s' "$reply" | wc -c)"
echo "user has $count events (100 created + the demonstration event); the reply is $size bytes"

"$build/bench/server/server_hello_bench" 0 "$size" > "$data/hello" &
pids+=($!)
for _ in $(seq 50); do [ -s "$data/hello" ] && break; sleep 0.1; done
hello="http://127.0.0.1:$(head -1 "$data/hello")/big"

rate() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
export ZZ_AUTH="$auth"
echo "--- event list, 8 connections, $duration"
list_out="$(wrk -t"$threads" -c8 -d"$duration" -s "$here/post.lua" "${base}events/getEventList.php?")"
echo "$list_out"
echo "--- cpp-httplib, the same POST answered with $size bytes, 8 connections, $duration"
hello_out="$(wrk -t"$threads" -c8 -d"$duration" -s "$here/post.lua" "$hello")"
echo "$hello_out"
echo "--- event list, 1 connection (keep-alive latency), $duration"
wrk -t1 -c1 -d"$duration" --latency -s "$here/post.lua" "${base}events/getEventList.php?"

list_rate="$(echo "$list_out" | rate)"
hello_rate="$(echo "$hello_out" | rate)"
echo
echo "event list: $list_rate req/s; same-size baseline: $hello_rate req/s"
awk -v a="$list_rate" -v b="$hello_rate" 'BEGIN { printf "baseline / event list = %.2f (goal: at most 2, event list at least 20000 req/s)\n", b / a }'
