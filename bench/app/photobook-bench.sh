#!/bin/sh
# The photobook editor with 100 images, for one build or two side by side in one run
# (interleaved, the order alternating, so both see the same machine load), at 720x1280:
#   opening it: every frame from the tap on "Photobook" until the book type is chosen and the
#   editor has settled (p95 and worst wall time; p95 and worst of the main thread's own CPU);
#   dragging in it: the frames of eight drags between the pages and the tray (p95, wall and CPU);
#   memory per image: what the editor adds to the peak RSS (the run that opens it less the same
#   run stopping in the hub) at 100 images less what it adds at 20, over the 80 images between.
# usage: photobook-bench.sh [--runs N] [--images N] [--fewer-images N] APP [OTHER_APP]
# Mesa's llvmpipe thread count matters; LP_NUM_THREADS defaults to 2 here.
set -eu
runs=5 images=100 fewer=20
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --images) images=$2; shift 2 ;;
    --fewer-images) fewer=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: photobook-bench.sh [--runs N] [--images N] [--fewer-images N] APP [OTHER_APP]" >&2; exit 2; }
[ "$fewer" -lt "$images" ] || { echo "--fewer-images must be below --images" >&2; exit 2; }
for app in "$@"; do [ -x "$app" ] || { echo "not a program: $app" >&2; exit 2; }; done
set -- $(for app in "$@"; do realpath "$app"; done)
here=$(cd "$(dirname "$0")" && pwd)
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-photobook-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The editor's script at both sizes, and the same up to the editor (the hub only).
for n in "$images" "$fewer"; do
  awk -v n="$n" '
    /^#upload / { for (i = 0; i < n; i++) printf "upload \"%s\" demoCard%d.jpg\n", $2, i % 5 + 1; next }
    { print }
  ' "$here/photobook-editor.txt" >"$work/editor-$n.txt"
  awk '/^#phase open/ { exit } { print }' "$work/editor-$n.txt" >"$work/hub-$n.txt"
done

run() {
  app=$1 index=$2 script=$3
  report="$work/report-$index-$script-$(date +%s%N).json"
  data="$work/data-$index"
  rm -rf "$data"
  (cd "$work" && ZEDEZADA_PROFILE="$report" /usr/bin/time -f "%M" -o "$report.rss" "$app" --headless \
     --size 720x1280 --data-dir "$data" --script "$script" >"$report.log" 2>&1) ||
    { echo "run failed: $app $script (see below)" >&2; tail -n 20 "$report.log" >&2; exit 1; }
  rm -rf "$data"
  echo "$index $script $report $(cat "$report.rss")" >>"$work/results"
}

i=0
while [ $i -lt "$runs" ]; do
  if [ $((i % 2)) -eq 0 ] || [ $# -eq 1 ]; then order="1 2"; else order="2 1"; fi
  for index in $order; do
    [ "$index" -le $# ] || continue
    eval app=\${$index}
    for script in editor-$images.txt hub-$images.txt editor-$fewer.txt hub-$fewer.txt; do
      run "$app" "$index" $script
    done
  done
  i=$((i + 1))
done

python3 - "$work/results" "$images" "$fewer" "$here/photobook-editor.txt" "$@" <<'PY'
import json, math, re, statistics, sys
results, images, fewer, script, apps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5:]
FRAME = 0.025
# Frames each command draws (the driver's own counts); after "#phase open" only these appear.
def frames_of(words):
    cmd = words[0]
    if cmd == 'wait': return int(round(float(words[1]) / FRAME))
    if cmd == 'tap': return 2
    if cmd == 'drag':
        seconds = float(words[5]) if len(words) > 5 else 0.5
        return max(1, int(round(seconds / FRAME))) + 2
    if cmd in ('type', 'key', 'drop'): return 1
    return 0
# The tail of the script: (phase, command, frames) from "#phase open" to the end.
tail, phase = [], None
for line in open(script):
    line = line.strip()
    m = re.match(r'#phase (\w+)', line)
    if m: phase = m.group(1); continue
    if phase is None or not line or line.startswith('#'): continue
    words = re.findall(r'"[^"]*"|\S+', line)
    tail.append((phase, words[0], frames_of(words)))
tail_frames = sum(f for _, _, f in tail)

def split(report):
    frames = json.load(open(report))['frame_ms']
    start = len(frames) - tail_frames
    # The tap on "Photobook" changes the scene on its second frame: the count lines up.
    assert frames[start + 1][3] == 1, "the frame count does not line up with the script"
    open_frames, drag_frames, at = [], [], start
    for phase, cmd, n in tail:
        chunk = frames[at:at + n]
        if phase == 'open': open_frames += chunk
        elif cmd == 'drag': drag_frames += chunk
        at += n
    return open_frames, drag_frames

def p95(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(math.ceil(0.95 * len(values))) - 1)]
def med(values): return statistics.median(values) if values else float('nan')

rows = [line.split() for line in open(results)]
table = []
for n, app in enumerate(apps, 1):
    opens, drags, worst, worst_cpu, per_image, opens_cpu, drags_cpu, most_cpu = [], [], [], [], [], [], [], []
    def rss(name): return [int(r) / 1024 for i, s, _, r in rows if int(i) == n and s == name]
    editor_rss, hub_rss = rss('editor-%d.txt' % images), rss('hub-%d.txt' % images)
    added = [e - h for e, h in zip(editor_rss, hub_rss)]
    added_fewer = [e - h for e, h in zip(rss('editor-%d.txt' % fewer), rss('hub-%d.txt' % fewer))]
    for i, s, report, _ in rows:
        if int(i) != n or s != 'editor-%d.txt' % images: continue
        o, d = split(report)
        opens.append(p95([f[0] for f in o]))
        opens_cpu.append(p95([f[1] for f in o]))
        most_cpu.append(max(f[1] for f in o))
        drags_cpu.append(p95([f[1] for f in d]))
        longest = max(o, key=lambda f: f[0])
        worst.append(longest[0]); worst_cpu.append(longest[1])
        drags.append(p95([f[0] for f in d]))
    for a, b in zip(added, added_fewer): per_image.append((a - b) / (images - fewer))
    table.append({
        'open: p95 frame (ms, median of runs)': med(opens),
        'open: worst frame (ms, median of runs)': med(worst),
        'open: worst frame (ms, worst run)': max(worst),
        'open: worst frame main-thread CPU (ms, median)': med(worst_cpu),
        'open: p95 main-thread CPU (ms, median of runs)': med(opens_cpu),
        'open: most main-thread CPU of a frame (ms, median)': med(most_cpu),
        'open: most main-thread CPU of a frame (ms, worst run)': max(most_cpu),
        'drag: p95 frame (ms, median of runs)': med(drags),
        'drag: p95 frame (ms, worst run)': max(drags),
        'drag: p95 main-thread CPU (ms, median of runs)': med(drags_cpu),
        'peak RSS with the editor (MiB, median)': med(editor_rss),
        'peak RSS hub only (MiB, median)': med(hub_rss),
        'added by the editor (MiB, median)': med(added),
        'added by the editor, %d images (MiB, median)' % fewer: med(added_fewer),
        'memory per image (MiB, median)': med(per_image),
    })
names = list(table[0].keys())
width = max(len(k) for k in names)
print("runs: %d each, %d images (memory against %d), LP_NUM_THREADS=%s" % (len(worst), images, fewer, __import__('os').environ.get('LP_NUM_THREADS')))
for n, app in enumerate(apps, 1): print("  [%d] %s" % (n, app))
print("%-*s" % (width, "") + "".join("%14s" % ("[%d]" % n) for n in range(1, len(apps) + 1)))
for k in names:
    print("%-*s" % (width, k) + "".join("%14.2f" % t[k] for t in table))
PY
