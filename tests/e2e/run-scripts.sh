#!/bin/sh
# Runs UI scripts one after the other against one fresh data folder (so a later script sees
# what an earlier one stored) and keeps everything they write in the artifact folder.
# usage: run-scripts.sh --app ZEDEZADA --artifacts DIR [--size WxH] [--check-credentials-after N]
#        [--file PATH]... SCRIPT...
# --file PATH: copied into the artifact folder first, where the scripts can name it (photos).
# --check-credentials-after N: once script N (1 = the first) has run, the stored login hash must
# be in its own file of mode 0600 and nowhere else (settings file, screenshots, dumps, output).
set -u
app= artifacts= size=720x1280 check_after=0 files=
while [ $# -gt 0 ]; do
  case "$1" in
    --app) app=$2; shift 2 ;;
    --artifacts) artifacts=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --check-credentials-after) check_after=$2; shift 2 ;;
    --file) files="$files $2"; shift 2 ;;
    --) shift; break ;;
    -*) echo "run-scripts.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ -z "$app" ] || [ -z "$artifacts" ] || [ $# -eq 0 ]; then
  echo "usage: run-scripts.sh --app ZEDEZADA --artifacts DIR [--size WxH] [--check-credentials-after N] SCRIPT..." >&2
  exit 2
fi
rm -rf "$artifacts"
mkdir -p "$artifacts" || exit 1
for file in $files; do cp "$file" "$artifacts/" || exit 1; done
data=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-e2e.XXXXXX") || exit 1
trap 'rm -rf "$data"' EXIT

check_credentials() {
  # The stored login hash is password-equivalent: only in its own file, readable by the user alone.
  file="$data/credentials.json"
  [ -f "$file" ] || { echo "FAILED: no $file"; exit 1; }
  mode=$(stat -c %a "$file")
  [ "$mode" = 600 ] || { echo "FAILED: $file has mode $mode, expected 600"; exit 1; }
  hash=$(grep -o '[0-9a-f]\{64\}' "$file" | head -n 1)
  [ -n "$hash" ] || { echo "FAILED: no stored hash in $file"; exit 1; }
  if grep -q CREDENTIAL_HASH_KEY "$data/settings.json"; then
    echo "FAILED: the hash key is in the general settings file"; exit 1
  fi
  if grep -rlq "$hash" "$artifacts" "$data/settings.json"; then
    echo "FAILED: the stored hash appears in: $(grep -rl "$hash" "$artifacts" "$data/settings.json")"; exit 1
  fi
}

# Pictures beside the scripts go with them, so that `photo NAME.jpg` finds its file.
for picture in "$(dirname "$1")"/*.jpg "$(dirname "$1")"/*.png; do
  [ -f "$picture" ] && cp "$picture" "$artifacts/"
done

number=0
for script in "$@"; do
  number=$((number + 1))
  name=$(basename "$script")
  # The copy beside the artifacts receives the failure screenshot and dump.
  cp "$script" "$artifacts/$name" || exit 1
  echo "== $name ($size)"
  (cd "$artifacts" && "$app" --headless --size "$size" --data-dir "$data" --script "$name") \
    >"$artifacts/${name%.txt}.log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    tail -n 40 "$artifacts/${name%.txt}.log"
    echo "FAILED: $name (exit $status); artifacts in $artifacts"
    exit 1
  fi
  if [ "$number" = "$check_after" ]; then check_credentials || exit 1; fi
done

echo "OK"
