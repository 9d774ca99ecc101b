#!/bin/sh
# Headless runs and the driver ignore the window scale: a script's screenshots are the same
# bytes with and without it. usage: window-scale-headless.sh ZEDEZADA SCRIPT WORK_DIR
set -u
app=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") script=$2 work=$3
rm -rf "$work"
for run in plain scaled; do
  mkdir -p "$work/$run" || exit 1
  cp "$script" "$work/$run/script.txt"
  extra=; [ "$run" = scaled ] && extra="--window-scale 0.5"
  (cd "$work/$run" && "$app" --headless --size 720x1280 $extra --data-dir "$work/$run/data" --script script.txt) \
    >"$work/$run.log" 2>&1 || { tail -n 20 "$work/$run.log"; echo "FAILED: the $run run"; exit 1; }
done
count=0
for shot in "$work"/plain/*.png; do
  name=$(basename "$shot")
  cmp -s "$shot" "$work/scaled/$name" || { echo "FAILED: $name differs with --window-scale"; exit 1; }
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "FAILED: the script took no screenshot"; exit 1; }
echo "passed: $count screenshots are identical"
