#!/usr/bin/env bash
# Whole-process benchmark of the reference service on loopback, every figure in one run:
#   bench/server/run-bench.sh [BUILD_DIR]   (default: build; needs wrk)
# 1. throughput: the event list of a user with 100 events (64 connections) against a
#    Boost.Beast hello world with the same threads, and against Beast answering the same
#    POST with a reply of the same size, interleaved in rounds (ZZ_ROUNDS of ZZ_ROUND);
#    one connection's keep-alive latency;
# 2. latency of normal requests while 2000 idle and 64 slow-header connections are open;
# 3. 64 busy connections for ZZ_BUSY (default 60s): errors and time-outs;
# 4. 1000 correct logins (8 connections) while another client writes 20 times a second;
# 5. peak memory of a fresh service taking 14 picture bombs at once (12000 x 12000 PNG),
#    and, each on a fresh service too, 14 large pictures within the budget (6000 x 6000 PNG)
#    and 14 progressive JPEGs of 40 megapixels (their check holds the whole coefficient buffer).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
duration="${ZZ_DURATION:-10s}"
rounds="${ZZ_ROUNDS:-5}"
round="${ZZ_ROUND:-3s}"
busy="${ZZ_BUSY:-60s}"
threads="${ZZ_THREADS:-4}"

command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)"; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" zedezada-server server_hello_bench server_load_clients >/dev/null
load="$build/bench/server/server_load_clients"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

data="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$data"; }
trap cleanup EXIT

start_service() { # folder -> sets base, server_pid
  mkdir -p "$1"
  "$build/server/zedezada-server" --port 0 --data-dir "$1" > "$1.url" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do [ -s "$1.url" ] && break; sleep 0.1; done
  base="$(head -1 "$1.url")"
}
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

start_service "$data/main"
main_base="$base"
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
hello="http://127.0.0.1:$(head -1 "$data/hello")"
port="$(echo "$main_base" | sed -n 's|http://127.0.0.1:\([0-9]*\)/.*|\1|p')"

rate() { sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p'; }
p99() { sed -n 's/^ *99% *\([0-9.]*[a-z]*\).*/\1/p'; }
errors() { local e; e="$(grep -E 'Socket errors|Non-2xx' || true)"; echo "${e:-none}"; }
export ZZ_AUTH="$auth"

# The three throughput runs take turns in short rounds (the order rotating), so that a machine whose
# load drifts treats them alike; the ratios are taken round by round and their median quoted.
echo "--- 1. event list, Beast hello world and Beast answering the same POST with $size bytes:"
echo "    64 connections, $rounds rounds of $round each, interleaved"
list_rates=() hello_rates=() big_rates=()
for r in $(seq "$rounds"); do
  for k in 0 1 2; do
    case $(( (k + r) % 3 )) in
      0) out="$(wrk -t"$threads" -c64 -d"$round" -s "$here/post.lua" "${main_base}events/getEventList.php?")"; list_rates+=("$(echo "$out" | rate)"); list_out="$out" ;;
      1) out="$(wrk -t"$threads" -c64 -d"$round" "$hello/hello")"; hello_rates+=("$(echo "$out" | rate)") ;;
      2) out="$(wrk -t"$threads" -c64 -d"$round" -s "$here/post.lua" "$hello/big")"; big_rates+=("$(echo "$out" | rate)") ;;
    esac
  done
  echo "    round $r: event list ${list_rates[-1]} req/s, hello ${hello_rates[-1]} req/s, same size ${big_rates[-1]} req/s"
done
echo "$list_out" | errors | sed 's/^/    event list errors (last round): /'
echo "--- 1. event list, 1 connection (keep-alive latency), $duration"
single_out="$(wrk -t1 -c1 -d"$duration" --latency -s "$here/post.lua" "${main_base}events/getEventList.php?")"
echo "$single_out"

echo "--- 2. event list, 8 connections, while 2000 idle and 64 slow-header connections are open"
"$load" hold "$port" 2000 64 25 > "$data/hold.out" 2> "$data/hold.err" &
hold_pid=$!
pids+=("$hold_pid")
sleep 3
held_rss="$(rss_kib "$server_pid")"
held_threads="$(ls "/proc/$server_pid/task" | wc -l)"
idle_out="$(wrk -t2 -c8 -d"$duration" --latency -s "$here/post.lua" "${main_base}events/getEventList.php?")"
echo "$idle_out"
fresh="$(curl -s -o /dev/null -w '%{time_total}' "${main_base}events/getEventList.php?" -d "auth=$auth&EvtID=0")"
echo "a new client meanwhile: ${fresh} s"
wait "$hold_pid" || true
cat "$data/hold.out"

echo "--- 3. event list, 64 busy connections, $busy"
busy_out="$(wrk -t"$threads" -c64 -d"$busy" --timeout 2s -s "$here/post.lua" "${main_base}events/getEventList.php?")"
echo "$busy_out"

echo "--- 4. logins while another client writes"
logins_out="$("$load" logins "$main_base" 1000 20 8 || true)"
echo "$logins_out"

echo "--- 5. picture uploads at once, each kind on a fresh service"
pictures() { # kind -> prints the load client's line; sets peak (MiB) and start (MiB)
  start_service "$data/pictures-$1"
  start=$(( $(peak_kib "$server_pid") / 1024 ))
  local out; out="$("$load" pictures "$base" 14 "$1")"
  peak=$(( $(peak_kib "$server_pid") / 1024 ))
  kill "$server_pid" 2>/dev/null || true
  echo "$out; peak memory $peak MiB (at start $start MiB)"
}
bombs_out="$(pictures bomb)"; echo "$bombs_out"
large_out="$(pictures large)"; echo "$large_out"
progressive_out="$(pictures progressive)"; echo "$progressive_out"

echo
echo "=== summary (same machine, same run)"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() { # a[] b[] -> one ratio a/b a line
  local -n x=$1 y=$2
  for i in "${!x[@]}"; do awk -v a="${x[$i]}" -v b="${y[$i]}" 'BEGIN { printf "%.4f\n", a / b }'; done
}
awk -v a="$(printf '%s\n' "${list_rates[@]}" | median)" -v b="$(printf '%s\n' "${hello_rates[@]}" | median)" \
    -v c="$(printf '%s\n' "${big_rates[@]}" | median)" -v h="$(ratios list_rates hello_rates | median)" \
    -v s="$(ratios list_rates big_rates | median)" -v n="$rounds" 'BEGIN {
  printf "event list %.0f req/s | Beast hello world %.0f req/s | Beast same POST and size %.0f req/s (medians of %d interleaved rounds)\n", a, b, c, n
  printf "event list / hello = %.2f (goal >= 0.5), / same size = %.2f (medians of the ratios round by round)\n", h, s }'
echo "one connection: p50 $(echo "$single_out" | sed -n 's/^ *50% *\([0-9.]*[a-z]*\).*/\1/p'), p99 $(echo "$single_out" | p99)"
echo "with 2000 idle + 64 slow-header connections: p99 $(echo "$idle_out" | p99) (goal < 20 ms), $(echo "$idle_out" | rate) req/s; service RSS $((held_rss / 1024)) MiB, $held_threads threads; new client ${fresh} s"
echo "64 busy connections for $busy: $(echo "$busy_out" | rate) req/s, errors: $(echo "$busy_out" | errors) (goal: none)"
echo "$(echo "$logins_out" | head -1) (goal: 0 of 1000 failed)"
peak_of() { sed -n 's/.*peak memory \([0-9]*\) MiB.*/\1/p'; }
echo "14 picture bombs at once: peak $(echo "$bombs_out" | peak_of) MiB (goal < 200 MiB); 14 large PNGs: $(echo "$large_out" | peak_of) MiB; 14 progressive 40 MP JPEGs: $(echo "$progressive_out" | peak_of) MiB"
