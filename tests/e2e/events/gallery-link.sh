#!/bin/sh
# The gallery link end to end against a service of its own, which outlives the app's runs: the
# creator makes the link (gallery-link-1.txt), its QR code decodes (zbarimg) to the link shown and
# the link opens the gallery; the creator stops sharing (gallery-link-2.txt) and the old link
# answers "This gallery is no longer shared".
# usage: gallery-link.sh APP SERVER ARTIFACT_DIR
set -u
app=$1 server=$2 artifacts=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$artifacts"
mkdir -p "$artifacts" || exit 1
data=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-link-app.XXXXXX") || exit 1
store=$(mktemp -d "${TMPDIR:-/tmp}/zedezada-link-svc.XXXXXX") || exit 1
"$server" --port 0 --data-dir "$store" >"$artifacts/service.out" 2>"$artifacts/service.log" &
service=$!
trap 'kill $service 2>/dev/null; wait $service 2>/dev/null; rm -rf "$data" "$store"' EXIT
base=
for _ in $(seq 100); do
  base=$(head -n 1 "$artifacts/service.out" 2>/dev/null)
  [ -n "$base" ] && break
  sleep 0.1
done
[ -n "$base" ] || { echo "FAILED: the service did not start"; cat "$artifacts/service.log"; exit 1; }

fail() { echo "FAILED: $*"; exit 1; }
run() {
  cp "$here/$1" "$artifacts/" || exit 1
  echo "== $1"
  (cd "$artifacts" && "$app" --headless --size 720x1280 --data-dir "$data" --service "$base" --script "$1") \
    >"$artifacts/${1%.txt}.log" 2>&1 || { tail -n 30 "$artifacts/${1%.txt}.log"; fail "$1; artifacts in $artifacts"; }
}
# The text of the dump's label that starts with http.
link_in() { python3 -c 'import json,sys; print(next(n["text"] for n in json.load(open(sys.argv[1])) if n["kind"] == "Label" and n["text"].startswith("http")))' "$1"; }

run gallery-link-1.txt
link=$(link_in "$artifacts/gallery-link.json") || fail "no link on the dialog"
case "$link" in "${base%svcs/}gallery/"*/) ;; *) fail "the link $link is not the service's gallery";; esac
decoded=$(zbarimg --quiet --raw "$artifacts/gallery-link.png") || fail "no QR code found on the screenshot"
[ "$decoded" = "$link" ] || fail "the QR code reads '$decoded', the dialog shows '$link'"
status=$(curl -s -o "$artifacts/gallery.html" -w '%{http_code}' "$link")
[ "$status" = 200 ] || fail "the link answers $status"
grep -q "Link Party" "$artifacts/gallery.html" || fail "the gallery page does not name the event"

run gallery-link-2.txt
again=$(link_in "$artifacts/gallery-link-again.json") || fail "no link on the dialog the second time"
[ "$again" = "$link" ] || fail "sharing again while shared gave a new link: $again"
status=$(curl -s -o "$artifacts/stopped.html" -w '%{http_code}' "$link")
[ "$status" = 404 ] || fail "the old link answers $status after Stop Sharing"
grep -q "This gallery is no longer shared" "$artifacts/stopped.html" || fail "the old link does not say it is no longer shared"
echo "OK: $link"
