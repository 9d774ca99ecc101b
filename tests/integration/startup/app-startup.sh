#!/bin/sh
# The app's start-up, which overlaps the JVM, the embedded service and the window: a run as
# short as one frame still makes the platform calls queued while the JVM was starting, a new
# data folder gets the demonstration cards the build prepared (linked, byte for byte), and an
# app whose platform layer cannot start still draws its first screen and ends.
# usage: app-startup.sh ZEDEZADA DEMO_CARD_FOLDER WORK_DIR
set -u
app=$1 cards=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
printf 'wait 0.025\nexpect-scene Login_Scene\n' >"$work/one-frame.txt"
fail() { echo "FAILED: $*"; exit 1; }

run=0
while [ $run -lt 3 ]; do
  data="$work/data-$run"
  (cd "$work" && "$app" --headless --size 720x1280 --data-dir "$data" --script one-frame.txt) >"$work/run-$run.log" 2>&1 ||
    { tail -n 20 "$work/run-$run.log"; fail "run $run"; }
  grep -q "@@@ Login_Scene ==> None" "$data/CrashReportLog.txt" 2>/dev/null ||
    fail "run $run: the first screen's breadcrumb never reached the platform layer"
  stored=$(ls "$data/service/files" | wc -l)
  [ "$stored" -eq 10 ] || fail "run $run: $stored stored files, expected the 10 demonstration cards"
  for card in "$cards"/demo-card-*.jpg; do
    found=
    for file in "$data"/service/files/*.jpg; do
      cmp -s "$card" "$file" && found=$file && break
    done
    [ -n "$found" ] || fail "run $run: $(basename "$card") is not among the stored cards"
    [ "$(stat -c %h "$found")" -ge 2 ] || fail "run $run: $(basename "$card") was copied, not linked"
  done
  run=$((run + 1))
done

# No platform layer: the held calls are let go, the screen is drawn, the run ends.
(cd "$work" && ZEDEZADA_PLATFORM_JAR="$work/missing.jar" timeout 60 "$app" --headless --size 720x1280 \
   --data-dir "$work/data-nojvm" --script one-frame.txt) >"$work/nojvm.log" 2>&1 ||
  { tail -n 20 "$work/nojvm.log"; fail "the run without a platform layer"; }
grep -q "the platform layer did not start" "$work/nojvm.log" || fail "no error line for the missing platform layer"
echo "passed"
