#!/bin/sh
# Whole-app figures from profiled headless runs, for one build or two side by side in one
# run (interleaved, so both see the same machine load):
#   start-up (a fresh data folder and a second launch on it): wall time and the process's CPU
#   (all threads) to the first drawn frame and to idle,
#   the longest frame of the scene changes at 720x1280 (register -> home -> My Account and
#   back), image decodes (from files and from memory) per run against distinct files, peak RSS
#   of that run and of the account script,
#   the tour (tour.txt: every screen, with 200 pictures in the hub, 100 in the photobook and
#   10,000 contacts): for each screen change its longest frame, wall time and main-thread CPU,
#   and the longest frame of the visit that follows, until the next change; the frames drawn
#   between changes, per screen (median and p95),
#   the photobook editor (photobook.txt with 12 and with 100 cards): its opening frame, the
#   frames drawn in it after, and the peak memory each picture adds.
# usage: run-app-bench.sh [--runs N] [--tour-runs N] APP [OTHER_APP]
# Mesa's llvmpipe thread count matters; LP_NUM_THREADS defaults to 2 here.
set -eu
runs=7
tour_runs=3
while :; do
  case "${1:-}" in
    --runs) runs=$2; shift 2 ;;
    --tour-runs) tour_runs=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: run-app-bench.sh [--runs N] [--tour-runs N] APP [OTHER_APP]" >&2; exit 2; }
for app in "$@"; do [ -x "$app" ] || { echo "not a program: $app" >&2; exit 2; }; done
set -- $(for app in "$@"; do realpath "$app"; done)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-app-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/startup.txt" "$here/scene-change.txt" "$root/tests/e2e/accounts/account.txt" "$work/"
"$here/expand-tour.sh" "$work"

# run APP INDEX SCRIPT DATA KIND [optional]: one profiled run; appends "index kind report rss" to
# results. An optional run that fails is left out with a note (the account script follows the
# tests of today's tree, which an older build may not pass).
run() {
  app=$1 index=$2 script=$3 data=$4 kind=$5 optional=${6:-}
  report="$work/report-$index-$kind-$(date +%s%N).json"
  if ! (cd "$work" && ZEDEZADA_PROFILE="$report" ZEDEZADA_LAUNCH_NS=$(date +%s%N) \
     /usr/bin/time -f "%M" -o "$report.rss" "$app" --headless --size 720x1280 --data-dir "$data" \
     --script "$script" >"$report.log" 2>&1); then
    if [ -n "$optional" ]; then
      echo "note: [$index] $script failed, left out: $(grep -m1 "^$script:" "$report.log" || true)" >&2
      return 0
    fi
    echo "run failed: $app $script (see below)" >&2; tail -n 20 "$report.log" >&2; exit 1
  fi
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
    run "$app" "$index" account.txt "$data" account optional
    rm -rf "$data"
    if [ $i -lt "$tour_runs" ]; then
      run "$app" "$index" tour.txt "$data" tour
      rm -rf "$data"
      run "$app" "$index" photobook-12.txt "$data" book-12
      rm -rf "$data"
      run "$app" "$index" photobook-100.txt "$data" book-100
      rm -rf "$data"
    fi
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
def med(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float('nan')
def field(r, key): return r[key] if key in r else float('nan')
table = []
for n, app in enumerate(apps, 1):
    f = figures(n)
    sc = f.get('scene-change', [])
    table.append({
        'first launch to first frame (ms, median)': med([r['launch_to_first_frame_ms'] for r, _ in f.get('first-launch', [])]),
        '  process CPU to first frame (ms, median)': med([field(r, 'cpu_to_first_frame_ms') for r, _ in f.get('first-launch', [])]),
        '  to idle (ms, median)': med([field(r, 'launch_to_idle_ms') for r, _ in f.get('first-launch', [])]),
        '  process CPU to idle (ms, median)': med([field(r, 'cpu_to_idle_ms') for r, _ in f.get('first-launch', [])]),
        'launch to first frame (ms, median)': med([r['launch_to_first_frame_ms'] for r, _ in f.get('launch', [])]),
        '  process CPU to first frame (ms, median) ': med([field(r, 'cpu_to_first_frame_ms') for r, _ in f.get('launch', [])]),
        '  to idle (ms, median) ': med([field(r, 'launch_to_idle_ms') for r, _ in f.get('launch', [])]),
        '  process CPU to idle (ms, median) ': med([field(r, 'cpu_to_idle_ms') for r, _ in f.get('launch', [])]),
        'longest scene-change frame (ms, median)': med([longest_change(r)[0] for r, _ in sc]),
        'longest scene-change frame (ms, worst run)': max([longest_change(r)[0] for r, _ in sc] or [float('nan')]),
        'its main-thread CPU (ms, median)': med([longest_change(r)[1] for r, _ in sc]),
        'image decodes per scene-change run': med([r['decodes'] for r, _ in sc]),
        '  of them from files': med([field(r, 'file_decodes') for r, _ in sc]),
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

# The tour, change by change: a change is a run of frames flagged as one (the replacement asked
# for, the slide); it is named by the screens before and after it (builds that do not name their
# screens are read by the order of their changes, as the script is the same).
def changes(r):
    fr, names = r['frame_ms'], r.get('screens', [])
    name = lambda f: names[f[4]] if len(f) > 4 and 0 <= f[4] < len(names) else '?'
    out, i = [], 1
    while i < len(fr):
        if not fr[i][3]:
            i += 1
            continue
        j = i
        while j + 1 < len(fr) and fr[j + 1][3]: j += 1
        k = j + 1
        while k < len(fr) and not fr[k][3]: k += 1
        worst = max(fr[i:j + 1], key=lambda f: f[0])
        after = max(fr[i:k], key=lambda f: f[0])
        out.append((name(fr[i - 1]), name(fr[j]), worst[0], worst[1], after[0]))
        i = j + 1
    return out
tours = [[changes(r) for r, _ in figures(n).get('tour', [])] for n in range(1, len(apps) + 1)]
if any(tours):
    count = min(len(c) for t in tours for c in t) if all(tours) else 0
    label = next(c for t in tours for c in t)
    print()
    print("tour: each screen change, medians of %s runs: its longest frame (wall ms / main-thread CPU ms)"
          " and the longest frame until the next change (wall ms)" % "/".join(str(len(t)) for t in tours))
    header = "%-48s" % "change" + "".join("%24s" % ("[%d] change   visit" % n) for n in range(1, len(apps) + 1))
    print(header)
    for c in range(count):
        cells = ""
        for t in tours:
            cells += "%14.1f/%5.1f %6.1f" % (med([run[c][2] for run in t]), med([run[c][3] for run in t]),
                                            med([run[c][4] for run in t]))
        print("%-48s" % ("%s -> %s" % (label[c][0], label[c][1]))[:48] + cells)
    for n, t in enumerate(tours, 1):
        if t: print("[%d] worst change frame %.1f ms, changes over 25 ms: %d of %d" % (n,
              med([max(x[2] for x in run) for run in t]),
              sum(1 for c in range(count) if med([run[c][2] for run in t]) > 25), count))
    # Frames drawn between changes (pictures arriving, scrolling, dragging, writing), per screen.
    # Named by the screen the last change led to (the same order in every build).
    def settled(r):
        fr, out, passed = r['frame_ms'], {}, 0
        for i in range(1, len(fr)):
            if fr[i][3]:
                if i == 1 or not fr[i - 1][3]: passed += 1
                continue
            if fr[i][2] and 0 < passed <= len(label): out.setdefault(label[passed - 1][1], []).append(fr[i][0])
        return out
    def p95(values):
        values = sorted(values)
        return values[min(len(values) - 1, int(0.95 * len(values)))] if values else float('nan')
    pools = []
    for n in range(1, len(apps) + 1):
        pool = {}
        for r, _ in figures(n).get('tour', []):
            for screen, values in settled(r).items(): pool.setdefault(screen, []).extend(values)
        pools.append(pool)
    print()
    print("tour: frames drawn between changes, per screen (wall ms): median / p95 (frames)")
    for screen in sorted(set(k for pool in pools for k in pool)):
        cells = "".join("%24s" % ("%.1f / %.1f (%d)" % (med(pool.get(screen, [])), p95(pool.get(screen, [])),
                                                       len(pool.get(screen, [])))) for pool in pools)
        print("%-48s" % screen + cells)
    # The photobook editor with 12 and 100 cards: its opening frame, the frames drawn in it after
    # (the book's size chosen, pictures arriving, then four slow drags: most of them), and the
    # peak memory each picture adds.
    print()
    print("photobook editor: open frame (ms), frames drawn in it median / p95 (ms), peak RSS (MiB); medians")
    for n in range(1, len(apps) + 1):
        f = figures(n)
        rss = {}
        for cards in (12, 100):
            runs_ = f.get('book-%d' % cards, [])
            opens, drags = [], []
            for r, _ in runs_:
                c = changes(r)
                # The fifth change opens the editor: login -> register -> home -> events -> hub -> book.
                into = [x for x in c if x[1] == 'PhotobookScene'] or c[4:5]
                if into: opens.append(into[0][2])
                fr, passed = r['frame_ms'], 0
                for i in range(1, len(fr)):
                    if fr[i][3]:
                        if i == 1 or not fr[i - 1][3]: passed += 1
                        continue
                    if fr[i][2] and passed == 5: drags.append(fr[i][0])
            rss[cards] = med([m for _, m in runs_])
            print("[%d] %3d cards: open %.1f, in the editor %.1f / %.1f (%d frames), peak RSS %.1f" % (
                n, cards, med(opens), med(drags), p95(drags), len(drags), rss[cards]))
        print("[%d] memory per picture: %.3f MiB" % (n, (rss[100] - rss[12]) / 88))
    mismatched = [len(c) for t in tours for c in t]
    if len(set(mismatched)) > 1: print("note: the runs had different numbers of changes:", mismatched)
PY
