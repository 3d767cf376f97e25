#!/bin/sh
# Runs every benchmark of the bench build (bench_* programs), then every scripted benchmark
# (bench/*.sh, each given the bench build directory), each printing its own table.
set -e
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
for s in "$here"/*.sh; do
  [ "$(basename "$s")" = run.sh ] && continue
  echo "== $(basename "$s" .sh)"
  sh "$s" "$dir"
done
