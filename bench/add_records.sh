#!/bin/sh
# Adding 1,000 records through a key script in batch mode, once for each index update mode
# (0 none, 1 each record, 20 in batches of twenty): the median of five runs each, so that the
# cost of keeping the index current shows.
set -e
vorn="$1/vorn"
runs=5
count=1000
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file: the demo's form and index, made fresh for every run.
sed -n '1,9p' "$here/../examples/demo.keys" > "$work/create.keys"
records() {
  awk -v n="$count" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "Item %05d<Ret>%d<Ret>%d.%02d<Ret>Supplier %d<Ret><F10>\n", (i * 7919) % 100000, i % 500, i % 90, i % 100, i % 7
    }
  }'
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

printf '%-22s %10s %14s\n' "index update mode" "median ms" "records/s"
for mode in 0 1 20; do
  case $mode in
    1) modes="/su1<Ret>20<Ret>" ;;
    *) modes="/su$mode<Ret>" ;;
  esac
  { cat "$work/create.keys"; printf '%s\n/an\n' "$modes"; records; printf '<F10>qy\n'; } > "$work/add.keys"
  times=""
  i=0
  while [ $i -lt $runs ]; do
    rm -rf "$work/data" && mkdir "$work/data"
    start=$(date +%s%N)
    (cd "$work/data" && "$vorn" --batch --play "$work/add.keys" >/dev/null)
    end=$(date +%s%N)
    times="$times $(( (end - start) / 1000000 ))"
    i=$((i + 1))
  done
  ms=$(for t in $times; do echo "$t"; done | median)
  rate=$(awk -v ms="$ms" -v n="$count" 'BEGIN { printf "%.0f", (ms > 0 ? n * 1000 / ms : 0) }')
  printf '%-22s %10s %14s\n' "$mode" "$ms" "$rate"
done
