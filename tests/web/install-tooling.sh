#!/bin/sh
# Installs the browser tests' npm packages (package-lock.json, exactly) into a folder outside
# the source tree, once per lock file: usage install-tooling.sh DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:?usage: install-tooling.sh DIR}
mkdir -p "$dir"
stamp="$dir/.installed-lock"
if [ -f "$stamp" ] && [ -d "$dir/node_modules" ] && cmp -s "$here/package-lock.json" "$stamp"; then
  echo "install-tooling: up to date in $dir"
  exit 0
fi
command -v npm >/dev/null || { echo "install-tooling: npm is missing (scripts/install-deps installs it)" >&2; exit 1; }
cp "$here/package.json" "$here/package-lock.json" "$dir/"
# No install scripts: nothing may download a browser; the tests use Debian's chromium.
(cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
cp "$here/package-lock.json" "$stamp"
echo "install-tooling: installed into $dir"
