#!/usr/bin/env bash
# The service under attack, on loopback, every figure in one run and each beside the same
# measure without the attack (every scenario on a fresh service):
#   bench/server/run-abuse-bench.sh [BUILD_DIR]   (default: build)
# The service listens on 127.0.0.1 and the user is at 127.0.0.1; attackers connect from
# 127.0.0.2 and up, which the service sees as distinct clients.
# 1. peak service memory while 120 slow 16 MB upload bodies with a stranger's auth value
#    come from rotating addresses (and, since a book's auth value is in its body, 120 slow
#    3 MB book bodies that must be read);
# 2. legitimate requests (each from a new connection) failed while 17,500 slow bodies
#    come from 70 addresses (250 each): short ones, and 1 MB ones with 300 KB sent at once
#    (which go to temporary files; the service's peak memory too);
# 3. correct logins of a user refused while 8 threads guess the user's password, every
#    guess from a new address;
# 4. latency of a cheap request while 64 threads log in to unknown addresses, while 64
#    threads register, and while 48 progressive 40-megapixel JPEGs are checked.
# ZZ_SLOW_BODIES / ZZ_SLOW_ADDRESSES scale scenario 2 down where descriptors are short.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
slow_bodies="${ZZ_SLOW_BODIES:-17500}"
slow_addresses="${ZZ_SLOW_ADDRESSES:-70}"

[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" zedezada-server server_abuse_clients server_load_clients >/dev/null
abuse="$build/bench/server/server_abuse_clients"
load="$build/bench/server/server_load_clients"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
files="$(ulimit -n)"
if [ "$files" -lt $(( slow_bodies + 500 )) ]; then
  echo "descriptor limit $files: scenario 2 needs $(( slow_bodies + 500 )) per process; set ZZ_SLOW_BODIES lower"; exit 1
fi

data="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$data"; }
trap cleanup EXIT

start_service() { # folder -> sets base, port, server_pid
  mkdir -p "$1"
  "$build/server/zedezada-server" --port 0 --data-dir "$1" > "$1.url" 2> "$1.log" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do [ -s "$1.url" ] && break; sleep 0.1; done
  base="$(head -1 "$1.url")"
  port="$(echo "$base" | sed -n 's|http://127.0.0.1:\([0-9]*\)/.*|\1|p')"
}
stop_service() { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
peak_mib() { awk '/^VmHWM:/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
rss_mib() { awk '/^VmRSS:/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
spooled_mib() { # pid folder -> MiB in the service's open temporary files (they have no name)
  # (A file may close while it is looked at.)
  { find "/proc/$1/fd" -maxdepth 1 -lname "$2/tmp/*" -exec stat -L -c %s {} + 2>/dev/null || true; } |
    awk '{ s += $1 } END { printf "%d", s / 1048576 }'
}
hash_of() { printf 'REZ_Grit_538%s' "$1" | sha256sum | cut -d' ' -f1; }
register() { # name -> auth value
  curl -s "${base}acct/createAccount.php?" -d "id=0&uname=$1&email=$1%40example.com&pwhash=$(hash_of "pw-$1")&info=i" |
    sed -n 's/.*"auth":"\([0-9a-f]*\)".*/\1/p'
}
stranger="$(printf 'f%.0s' $(seq 64))"

echo "--- 1. peak memory: 120 slow bodies from rotating addresses, 20 s each"
start_service "$data/memory-base"
auth="$(register benchuser)"
quiet_req="$("$abuse" requests "$base" "$auth" 20 keep)"
quiet_peak="$(peak_mib "$server_pid")"
echo "no attack: $quiet_req; peak $quiet_peak MiB"
stop_service

start_service "$data/memory-uploads"
auth="$(register benchuser)"
"$abuse" bodies "$port" "/mem/svcs/images/uploadMemo.php?auth=$stranger&rtype=evt&EvtID=20000000053" 16000000 16000000 120 0 20 \
  > "$data/uploads.out" 2> /dev/null &
attack=$!; pids+=("$attack")
uploads_req="$("$abuse" requests "$base" "$auth" 20 keep)"
wait "$attack" || true
uploads_peak="$(peak_mib "$server_pid")"
echo "$(cat "$data/uploads.out")"
echo "meanwhile $uploads_req; peak $uploads_peak MiB"
stop_service

start_service "$data/memory-books"
auth="$(register benchuser)"
"$abuse" bodies "$port" "/mem/svcs/book/submitBookData.php" 3000000 3000000 120 0 20 > "$data/books.out" 2> /dev/null &
attack=$!; pids+=("$attack")
sleep 10
books_spooled="$(spooled_mib "$server_pid" "$data/memory-books")"
books_req="$("$abuse" requests "$base" "$auth" 10 keep)"
wait "$attack" || true
books_peak="$(peak_mib "$server_pid")"
echo "$(cat "$data/books.out")"
echo "meanwhile $books_req; peak $books_peak MiB; temporary files after 10 s: ${books_spooled:-0} MiB"
stop_service

echo "--- 2. $slow_bodies slow bodies from $slow_addresses addresses; the user's requests each on a new connection"
start_service "$data/cap"
auth="$(register benchuser)"
cap_quiet="$("$abuse" requests "$base" "$auth" 20 fresh)"
echo "no attack: $cap_quiet"
"$abuse" bodies "$port" "/mem/svcs/acct/checkUserNameExists.php" 1000 10 "$slow_bodies" "$slow_addresses" 75 \
  > "$data/cap.out" 2> "$data/cap.err" &
attack=$!; pids+=("$attack")
sleep 15
cap_rss="$(rss_mib "$server_pid")"
cap_fds="$(ls "/proc/$server_pid/fd" | wc -l)"
cap_attack="$("$abuse" requests "$base" "$auth" 45 fresh)"
wait "$attack" || true
echo "$(cat "$data/cap.out")"
tail -3 "$data/cap.err" || true
echo "under attack: $cap_attack; service RSS $cap_rss MiB with $cap_fds descriptors open"
stop_service

echo "--- 2b. $slow_bodies slow 1 MB bodies (300 KB sent at once) from $slow_addresses addresses"
start_service "$data/cap-spooled"
auth="$(register benchuser)"
"$abuse" bodies "$port" "/mem/svcs/acct/checkUserNameExists.php" 1000000 300000 "$slow_bodies" "$slow_addresses" 45 \
  > "$data/spooled.out" 2> /dev/null &
attack=$!; pids+=("$attack")
sleep 10
"$abuse" requests "$base" "$auth" 30 fresh > "$data/spooled-requests.out" &
requests=$!; pids+=("$requests")
spooled_fds="$(ls "/proc/$server_pid/fd" 2>/dev/null | wc -l)"
spooled_now="$(spooled_mib "$server_pid" "$data/cap-spooled")"
wait "$requests" || true
spooled_attack="$(cat "$data/spooled-requests.out")"
wait "$attack" || true
spooled_peak="$(peak_mib "$server_pid")"
echo "$(cat "$data/spooled.out")"
echo "under attack: $spooled_attack; peak $spooled_peak MiB; after 10 s $spooled_now MiB in temporary files, $spooled_fds descriptors open"
stop_service

echo "--- 3. correct logins, one every 500 ms, while 8 threads guess the password from new addresses"
start_service "$data/logins"
register alice > /dev/null
"$abuse" logins "$base" alice@example.com pw-alice 1 0 127.0.0.1 > /dev/null # the user's device logged in before
login_quiet="$("$abuse" logins "$base" alice@example.com pw-alice 60 500 127.0.0.1)"
echo "no attack: $login_quiet"
"$abuse" guesses "$base" alice@example.com 8 50 > "$data/guesses.out" &
attack=$!; pids+=("$attack")
sleep 5
login_attack="$("$abuse" logins "$base" alice@example.com pw-alice 60 500 127.0.0.1)"
login_newcomer="$("$abuse" logins "$base" alice@example.com pw-alice 3 500 127.0.250.2)"
wait "$attack" || true
echo "$(cat "$data/guesses.out")"
echo "under attack: $login_attack"
echo "under attack, a device that never logged in before: $login_newcomer"
stop_service

echo "--- 4. a cheap request, back to back on one connection, during expensive work from other clients"
start_service "$data/hashing"
auth="$(register benchuser)"
cheap_quiet="$("$abuse" requests "$base" "$auth" 10 keep)"
echo "no attack: $cheap_quiet"
"$abuse" hashing "$base" login 64 14 > "$data/hash-logins.out" &
attack=$!; pids+=("$attack")
sleep 2
cheap_logins="$("$abuse" requests "$base" "$auth" 10 keep)"
wait "$attack" || true
echo "$(cat "$data/hash-logins.out")"
echo "meanwhile $cheap_logins"
"$abuse" hashing "$base" register 64 14 > "$data/hash-register.out" &
attack=$!; pids+=("$attack")
sleep 2
cheap_register="$("$abuse" requests "$base" "$auth" 10 keep)"
wait "$attack" || true
echo "$(cat "$data/hash-register.out")"
echo "meanwhile $cheap_register"
"$load" pictures "$base" 48 progressive > "$data/pictures.out" &
attack=$!; pids+=("$attack")
sleep 3
cheap_pictures="$("$abuse" requests "$base" "$auth" 10 keep)"
wait "$attack" || true
echo "$(cat "$data/pictures.out")"
echo "meanwhile $cheap_pictures"
stop_service

failed() { sed -n 's/.*, \([0-9]*\) failed;.*/\1/p'; }
total() { sed -n 's/^cheap requests ([^)]*): \([0-9]*\),.*/\1/p'; }
p99() { sed -n 's/.*p99 \([0-9.]*\) ms.*/\1 ms/p'; }
refused() { sed -n 's/.*: \([0-9]* of [0-9]*\) refused.*/\1/p'; }
longest() { sed -n 's/.*max \([0-9.]*\) ms.*/\1 ms/p'; }
echo
echo "=== summary (same machine, same run; attack | no attack)"
echo "peak service memory, 120 slow 16 MB uploads with a stranger's auth from rotating addresses: $uploads_peak MiB | $quiet_peak MiB (goal < 300 MB)"
echo "peak service memory, 120 slow 3 MB book bodies from rotating addresses: $books_peak MiB | $quiet_peak MiB (${books_spooled:-0} MiB in temporary files)"
echo "user's requests failed, $slow_bodies slow bodies from $slow_addresses addresses: $(echo "$cap_attack" | failed) of $(echo "$cap_attack" | total) | $(echo "$cap_quiet" | failed) of $(echo "$cap_quiet" | total) (goal 0); new-connection p99 $(echo "$cap_attack" | p99) | $(echo "$cap_quiet" | p99)"
echo "user's requests failed, $slow_bodies slow 1 MB bodies from $slow_addresses addresses: $(echo "$spooled_attack" | failed) of $(echo "$spooled_attack" | total) (goal 0); new-connection p99 $(echo "$spooled_attack" | p99); peak service memory $spooled_peak MiB | $quiet_peak MiB"
echo "correct logins refused, 8 threads of guesses from rotating addresses: $(echo "$login_attack" | refused) | $(echo "$login_quiet" | refused) (goal 0 of 60); longest $(echo "$login_attack" | longest) | $(echo "$login_quiet" | longest); a new device: $(echo "$login_newcomer" | refused), longest $(echo "$login_newcomer" | longest)"
echo "cheap-request p99, 64 threads of logins to unknown addresses: $(echo "$cheap_logins" | p99) | $(echo "$cheap_quiet" | p99) (goal < 20 ms)"
echo "cheap-request p99, 64 threads of registrations: $(echo "$cheap_register" | p99) | $(echo "$cheap_quiet" | p99) (goal < 20 ms)"
echo "cheap-request p99, 48 progressive 40 MP JPEG uploads: $(echo "$cheap_pictures" | p99) | $(echo "$cheap_quiet" | p99)"
