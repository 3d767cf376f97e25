#!/bin/sh
# Runs every benchmark of the bench build and the scripted ones, each printing its own table.
set -e
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
echo "== add_records (1,000 records typed through a key script)"
sh "$here/add_records.sh" "$dir/vorn"
