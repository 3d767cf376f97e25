#!/bin/sh
# Runs every benchmark of the bench build, one after the other, each printing its own table.
set -e
dir="$1"
found=0
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ "$found" = 1 ] || echo "no benchmarks built"
