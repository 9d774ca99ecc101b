#!/bin/sh
# usage: help.sh SOURCE_DIR UNUSED_BUILD_DIR
# `--help` and `-h` print the usage and stop: no package check, no configure, no build.
set -u
source=$1 build=$2
rm -rf "$build"
status=0
for script in run test; do
  for flag in --help -h; do
    out=$(ZEDEZADA_BUILD_DIR="$build" "$source/scripts/$script" "$flag" 2>&1)
    rc=$?
    case "$out" in
      *"usage: scripts/$script"*) ;;
      *) echo "FAILED: scripts/$script $flag printed no usage: $out"; status=1 ;;
    esac
    [ $rc -eq 0 ] || { echo "FAILED: scripts/$script $flag exited $rc"; status=1; }
    case "$out" in
      *install-deps*|*"-- Configuring"*|*ninja*) echo "FAILED: scripts/$script $flag installed or built: $out"; status=1 ;;
    esac
    [ -e "$build" ] && { echo "FAILED: scripts/$script $flag made $build"; status=1; }
  done
done
[ $status -eq 0 ] && echo OK
exit $status
