#!/usr/bin/env bash
# Serving pictures from the folder store against the database store (--files database), one
# process on a throwaway PostgreSQL: a 1 MB picture (5 stored pieces) fetched by wrk over 16
# connections for 10 s, the gallery ZIP of 40 such pictures, and the process's peak memory.
# Needs wrk, curl and python3. Usage: server/tools/file-store-bench.sh [BUILD_DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
work=$(mktemp -d /tmp/zedezada-file-bench-XXXXXX)
"$src/tests/integration/server/postgres-cluster.sh" start "$work/state" >/dev/null
socket=$(cat "$work/state/socket-dir")
cleanup() {
  "$src/tests/integration/server/postgres-cluster.sh" stop "$work/state" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# 40 different valid JPEGs of about 1 MB: a small picture with comment segments of noise.
python3 - "$build/assets/card12.jpg" "$work" <<'PY'
import os, sys
src = open(sys.argv[1], 'rb').read()
for i in range(40):
    segments = b''.join(b'\xff\xfe' + (65002).to_bytes(2, 'big') + os.urandom(65000) for _ in range(14))
    open(os.path.join(sys.argv[2], 'pic%d.jpg' % i), 'wb').write(src[:2] + segments + src[2:])
PY
echo "cores: $(nproc)"
for mode in folder database; do
  db=zz_bench_$mode
  psql "postgresql://zedezada@/postgres?host=$socket" -qc "CREATE DATABASE $db"
  data=$(mktemp -d "$work/data-XXXXXX")
  files=$(mktemp -d "$work/files-XXXXXX")
  [ "$mode" = database ] && files=database
  "$build/server/zedezada-server" --port 0 --data-dir "$data" --database "postgresql://zedezada@/$db?host=$socket" \
    --files "$files" >"$data/out.txt" 2>"$data/err.txt" &
  pid=$!
  for _ in $(seq 100); do [ -s "$data/out.txt" ] && break; sleep 0.1; done
  base=$(head -1 "$data/out.txt")
  link=$(python3 - "$base" "$work" <<'PY'
import hashlib, json, sys, urllib.request
base, work = sys.argv[1], sys.argv[2]
def call(path, body, kind="application/x-www-form-urlencoded"):
    request = urllib.request.Request(base + path, data=body, headers={"Content-Type": kind})
    return json.loads(urllib.request.urlopen(request).read())
pw = hashlib.sha256(b"REZ_Grit_538pw").hexdigest()
auth = call("acct/createAccount.php?", ("id=0&uname=bench&email=bench%40example.com&pwhash=" + pw + "&info=i").encode())["auth"]
event = call("events/insertNewEvent.php?", ("auth=" + auth + "&EvtName=B&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime="
             "2027-06-01%2018%3A30%3A00&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM").encode())["evlst"]["event"]["EvtID"]
for i in range(40):
    bytes_ = open("%s/pic%d.jpg" % (work, i), "rb").read()
    assert call("images/uploadMemo.php?auth=" + auth + "&rtype=photo&EvtID=" + event, bytes_, "application/octet-stream")["stat"] == "OK"
print(call("events/shareGallery.php?", ("auth=" + auth + "&EvtID=" + event).encode())["gallery"]["GalleryURL"])
PY
)
  echo "== $mode store"
  wrk -t4 -c16 -d10s "${link}pic/p1" | grep -E "Requests/sec|Transfer/sec|Latency"
  curl -s -o /dev/null -w "ZIP of 40: %{size_download} bytes in %{time_total} s\n" "${link}all.zip"
  grep VmHWM "/proc/$pid/status"
  kill "$pid"
  wait "$pid" || true
done
