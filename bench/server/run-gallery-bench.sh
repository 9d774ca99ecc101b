#!/usr/bin/env bash
# The web gallery's benchmark, run by hand (a few minutes; needs chromium, node, sqlite3):
#   bench/server/run-gallery-bench.sh [BUILD_DIR]   (default: build)
# ZZ_ROUNDS (15) browser visits and ZZ_REQUESTS (400) requests per case, ZZ_ZIP_PICTURES (1000).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
ninja -C "$build" zedezada-server server_gallery_pictures >/dev/null
"$root/tests/web/install-tooling.sh" "$build/web-tooling" >/dev/null
ZEDEZADA_WEB_TOOLING="$build/web-tooling" node "$here/gallery-bench.mjs" "$build"
