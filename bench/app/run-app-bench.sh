#!/bin/sh
# Whole-app figures from profiled headless runs, for one build or two side by side in one
# run (interleaved, so both see the same machine load):
#   start-up to the first drawn frame (a fresh data folder and a second launch on it),
#   the longest frame of the scene changes at 720x1280 (register -> home -> My Account and
#   back), image decodes per run against distinct files, peak RSS of that run and of the
#   account script.
# usage: run-app-bench.sh [--runs N] APP [OTHER_APP]
# Mesa's llvmpipe thread count matters; LP_NUM_THREADS defaults to 2 here.
set -eu
runs=7
if [ "${1:-}" = "--runs" ]; then runs=$2; shift 2; fi
[ $# -ge 1 ] || { echo "usage: run-app-bench.sh [--runs N] APP [OTHER_APP]" >&2; exit 2; }
for app in "$@"; do [ -x "$app" ] || { echo "not a program: $app" >&2; exit 2; }; done
set -- $(for app in "$@"; do realpath "$app"; done)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-app-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/startup.txt" "$here/scene-change.txt" "$root/tests/e2e/accounts/account.txt" "$work/"

# run APP INDEX SCRIPT DATA KIND: one profiled run; appends "index kind report rss" to results.
run() {
  app=$1 index=$2 script=$3 data=$4 kind=$5
  report="$work/report-$index-$kind-$(date +%s%N).json"
  (cd "$work" && ZEDEZADA_PROFILE="$report" ZEDEZADA_LAUNCH_NS=$(date +%s%N) \
     /usr/bin/time -f "%M" -o "$report.rss" "$app" --headless --size 720x1280 --data-dir "$data" \
     --script "$script" >"$report.log" 2>&1) || { echo "run failed: $app $script (see below)" >&2; tail -n 20 "$report.log" >&2; exit 1; }
  echo "$index $kind $report $(cat "$report.rss")" >>"$work/results"
}

i=0
while [ $i -lt "$runs" ]; do
  # Alternate which build goes first.
  if [ $((i % 2)) -eq 0 ] || [ $# -eq 1 ]; then order="1 2"; else order="2 1"; fi
  for index in $order; do
    [ "$index" -le $# ] || continue
    eval app=\${$index}
    data="$work/data-$index-$i"
    run "$app" "$index" startup.txt "$data" first-launch
    run "$app" "$index" startup.txt "$data" launch
    rm -rf "$data"
    run "$app" "$index" scene-change.txt "$data" scene-change
    rm -rf "$data"
    run "$app" "$index" account.txt "$data" account
    rm -rf "$data"
  done
  i=$((i + 1))
done

python3 - "$work/results" "$@" <<'PY'
import json, statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
apps = sys.argv[2:]
def figures(index):
    out = {}
    for idx, kind, report, rss in rows:
        if int(idx) != index: continue
        r = json.load(open(report))
        out.setdefault(kind, []).append((r, int(rss) / 1024))
    return out
# The longest frame flagged as a scene change, and its CPU time. The first frame is the
# launch (timed above), not a change between screens: builds that flagged it are read alike.
def longest_change(r):
    frames = [f for f in r['frame_ms'][1:] if f[3]]
    return max(frames, key=lambda f: f[0])[:2] if frames else (float('nan'), float('nan'))
def med(values): return statistics.median(values) if values else float('nan')
table = []
for n, app in enumerate(apps, 1):
    f = figures(n)
    sc = f.get('scene-change', [])
    table.append({
        'first launch to first frame (ms, median)': med([r['launch_to_first_frame_ms'] for r, _ in f.get('first-launch', [])]),
        'launch to first frame (ms, median)': med([r['launch_to_first_frame_ms'] for r, _ in f.get('launch', [])]),
        'longest scene-change frame (ms, median)': med([longest_change(r)[0] for r, _ in sc]),
        'longest scene-change frame (ms, worst run)': max([longest_change(r)[0] for r, _ in sc] or [float('nan')]),
        'its main-thread CPU (ms, median)': med([longest_change(r)[1] for r, _ in sc]),
        'image decodes per scene-change run': med([r['decodes'] for r, _ in sc]),
        'distinct files decoded': med([r['distinct_files_decoded'] for r, _ in sc]),
        'peak RSS scene-change run (MiB, median)': med([m for _, m in sc]),
        'peak RSS account script (MiB, median)': med([m for _, m in f.get('account', [])]),
    })
names = list(table[0].keys())
width = max(len(k) for k in names)
print("runs: %d each, LP_NUM_THREADS=%s" % (len(figures(1).get('scene-change', [])), __import__('os').environ.get('LP_NUM_THREADS')))
for n, app in enumerate(apps, 1): print("  [%d] %s" % (n, app))
print("%-*s" % (width, "") + "".join("%14s" % ("[%d]" % n) for n in range(1, len(apps) + 1)))
for k in names:
    print("%-*s" % (width, k) + "".join("%14.1f" % t[k] for t in table))
PY
