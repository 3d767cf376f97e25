#!/bin/sh
# Pack file on 32,700 records of 100 bytes of which every tenth is deleted, beside cp of the
# same record file followed by sync of the copy (the pack flushes its packed file too). Both are
# timed as whole processes: VORN loads the file from the command line, packs it into its own
# directory through Misc., Pack file, and quits, all from a key script in batch mode. Each run
# starts from a fresh copy of the file; every result is checked.
set -e
vorn="$(cd "$1" && pwd)/vorn"
runs=11
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The record file, its one-field form (NAME, 10 bytes) and an empty index on NAME, byte by byte.
mkdir "$work/base"
perl -e '
  my ($r, $n) = (100, 32700);
  my ($head, $body) = (0, "");
  for my $i (1 .. $n) {
    my $deleted = $i % 10 == 0;
    $body .= pack("v a10 x88", $deleted ? (0x8000 | $head) : 0, "REC$i");
    $head = $i if $deleted;
  }
  open(my $f, ">", "'"$work"'/base/SALES.FIL") or die; binmode $f;
  print $f pack("v v v x8 x86", $r, $n, $head), $body;
  open(my $s, ">", "'"$work"'/base/SALES.SCN") or die; binmode $s;
  print $s pack("a8 v v V", "SALES", 2, 14, 107),
    pack("v a14 a1 a1 v6", 1, "", "", "N", 0, 0, 0, 0, 2, 0),
    pack("v a14 a1 a1 v6", 1, "NAME", "", "A", 5, 5, 12, 5, 10, 2),
    "\0" x 31, pack("a60", "SALES"), "\0" x 120;
  open(my $x, ">", "'"$work"'/base/SALES.NDX") or die; binmode $x;
  print $x pack("a8 v5", "SALES", 1, 10, 256, 1, 0), "\0" x (2 * 256 * 12);
'
printf '/mp<Ret><Ret> qy' > "$work/pack.keys"
live=29430
size=$(( (live + 1) * 100 ))

now() { date +%s%N; }
stats() { sort -n | awk '{ a[NR] = $1 } END { printf "%.1f %.1f %.1f\n", a[1] / 1e6, a[int((NR + 1) / 2)] / 1e6, a[NR] / 1e6 }'; }
count_of() { od -An -tu2 -j2 -N2 "$1" | tr -d ' '; }

vorn_times=""
cp_times=""
i=0
while [ $i -lt $runs ]; do
  rm -rf "$work/run" && mkdir "$work/run" && cp "$work/base/"* "$work/run/"
  start=$(now)
  (cd "$work/run" && "$vorn" -fSALES --batch --play "$work/pack.keys" >/dev/null)
  end=$(now)
  vorn_times="$vorn_times $((end - start))"
  [ "$(count_of "$work/run/SALES.FIL")" = "$live" ] || { echo "pack: wrong record count" >&2; exit 1; }
  [ "$(wc -c < "$work/run/SALES.FIL")" -eq "$size" ] || { echo "pack: wrong size" >&2; exit 1; }
  cmp -s "$work/run/SALES.BAK" "$work/base/SALES.FIL" || { echo "pack: bad backup" >&2; exit 1; }

  rm -f "$work/run/COPY.FIL"
  start=$(now)
  cp "$work/run/SALES.BAK" "$work/run/COPY.FIL"
  sync "$work/run/COPY.FIL"
  end=$(now)
  cp_times="$cp_times $((end - start))"
  cmp -s "$work/run/COPY.FIL" "$work/base/SALES.FIL" || { echo "cp: bad copy" >&2; exit 1; }
  i=$((i + 1))
done

set -- $(for t in $vorn_times; do echo "$t"; done | stats)
vmin=$1 vmed=$2 vmax=$3
set -- $(for t in $cp_times; do echo "$t"; done | stats)
cmin=$1 cmed=$2 cmax=$3
printf '%-38s %9s %9s %9s\n' "32,700 records, every tenth deleted" "min ms" "median ms" "max ms"
printf '%-38s %9s %9s %9s\n' "vorn: load, Pack file, quit" "$vmin" "$vmed" "$vmax"
printf '%-38s %9s %9s %9s\n' "cp of the record file, sync of it" "$cmin" "$cmed" "$cmax"
awk -v v="$vmed" -v c="$cmed" 'BEGIN { printf "pack / (cp + sync), medians: %.2f\n", (c > 0 ? v / c : 0) }'
