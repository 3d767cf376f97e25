#!/bin/sh
# Transfer beside sqlite3, whole processes on both sides: exporting 32,700 records of 100
# bytes as CSV (VORN's Transfer Out against sqlite3 `.mode csv` / `.output`), and adding them
# from that CSV file into an empty file with the index updated (Transfer Add against sqlite3
# `.import --csv` into an indexed table inside one transaction). Each is run several times;
# min, median and max in ms, the results checked, and the ratio of the medians.
set -e
vorn=$(cd "$1" && pwd)/vorn
runs=${VORN_BENCH_RUNS:-7}
count=32700
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed: skipped"; exit 0; }

# The file: NAME A30 (indexed, 30 characters a key, room for 32,700 records), QTY N8, PRICE N10,
# SUPPLIER A30, NOTE A20: records of 100 bytes. Designed by the program itself.
mkdir "$work/empty"
cat > "$work/design.keys" <<'KEYS'
<Space>/cf<Ret>BENCH<Ret>n
y<Down><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right>BENCH<F10><Ret>
<Down><Down><F7>NAME<Ret>a<Right><Right><Right><Right><Right><Right><F8>30<Ret><Ret>
<Ret><F7>QTY<Ret>n<Right><Right><Right><Right><Right><Right><Right><F8>8<Ret><Ret>
<Ret><F7>PRICE<Ret>n<Right><Right><Right><Right><Right><F8>10<Ret><Ret>
<Ret><F7>SUPPLIER<Ret>a<Right><Right><F8>30<Ret><Ret>
<Ret><F7>NOTE<Ret>a<Right><Right><Right><Right><Right><Right><F8>20<Ret><Ret>
<F10>32700<Ret>1<Ret>30<Ret>y<Ret><Ret><Ret>
qy
KEYS
(cd "$work/empty" && "$vorn" --batch --play "$work/design.keys" >/dev/null)

# The data, as VORN writes it (texts quoted, numbers bare), the keys in no particular order.
awk -v n="$count" 'BEGIN {
  for (i = 1; i <= n; i++) {
    k = (i * 7919) % 100000
    printf "\"Item %05d stainless steel nut\",%d,%d.%02d,\"Supplier %03d Trading Company\",\"note %05d aaaaaaaaa\"\n", k, i % 100000, i % 900, i % 100, i % 997, i
  }
}' > "$work/DATA.ASC"
sqlite3 "$work/empty.db" "CREATE TABLE t(name TEXT, qty, price, supplier TEXT, note TEXT);" \
  "CREATE INDEX t_name ON t(name);"

# Transfer Add: break characters, path, the listed file, no form, all fields, no form saved,
# proceed, update the index; "File is full." at record 32,700, the summary, quit.
printf '/ta<Ret><Ret><Ret><Ret>0<Ret><Ret><Ret>y<Space><Space>qy' > "$work/import.keys"
# Transfer Out: break characters, path, OUT, no form, all fields, no form saved, proceed,
# every record selected, the count, quit.
printf '/to<Ret><Ret>OUT<Ret><Ret>0<Ret><Ret><Ret><F10><Space>qy' > "$work/export.keys"

now() { date +%s%N; }
u16() { od -A n -t u2 -j "$2" -N 2 "$1" | tr -d ' '; }
fail() { echo "transfer benchmark: $*" >&2; exit 1; }
# min median max of the numbers on standard input
stats() { sort -n | awk '{ a[NR] = $1 } END { printf "%d %d %d", a[1], a[int((NR + 1) / 2)], a[NR] }'; }

import_vorn() {
  rm -rf "$work/run" && mkdir "$work/run" && cp "$work/empty"/* "$work/DATA.ASC" "$work/run/"
  start=$(now)
  (cd "$work/run" && "$vorn" -fBENCH --batch --play "$work/import.keys" >/dev/null)
  end=$(now)
  [ "$(u16 "$work/run/BENCH.FIL" 2)" = "$count" ] || fail "Add stored $(u16 "$work/run/BENCH.FIL" 2) records"
  [ "$(u16 "$work/run/BENCH.NDX" 16)" = "$count" ] || fail "the index holds $(u16 "$work/run/BENCH.NDX" 16) keys"
  echo $(( (end - start) / 1000000 ))
}
import_sqlite() {
  cp "$work/empty.db" "$work/t.db"
  start=$(now)
  sqlite3 "$work/t.db" "BEGIN;" ".import --csv $work/DATA.ASC t" "COMMIT;"
  end=$(now)
  [ "$(sqlite3 "$work/t.db" 'SELECT count(*) FROM t;')" = "$count" ] || fail "sqlite3 imported too few rows"
  echo $(( (end - start) / 1000000 ))
}
export_vorn() {
  rm -f "$work/run/OUT.ASC"
  start=$(now)
  (cd "$work/run" && "$vorn" -fBENCH --batch --play "$work/export.keys" >/dev/null)
  end=$(now)
  cmp -s "$work/run/OUT.ASC" "$work/DATA.ASC" || fail "Out did not write the records loaded"
  echo $(( (end - start) / 1000000 ))
}
export_sqlite() {
  rm -f "$work/out.csv"
  start=$(now)
  sqlite3 "$work/t.db" ".mode csv" ".output $work/out.csv" "SELECT * FROM t;"
  end=$(now)
  [ "$(wc -l < "$work/out.csv")" -eq "$count" ] || fail "sqlite3 wrote too few rows"
  echo $(( (end - start) / 1000000 ))
}

# The runs alternate between the two sides, so that both see the same machine.
: > "$work/iv"; : > "$work/is"; : > "$work/ev"; : > "$work/es"
i=0
while [ $i -lt "$runs" ]; do
  import_vorn >> "$work/iv"
  import_sqlite >> "$work/is"
  export_vorn >> "$work/ev"
  export_sqlite >> "$work/es"
  i=$((i + 1))
done

printf '%-46s %7s %7s %7s\n' "$count records of 100 bytes, $runs runs (ms)" min median max
row() { set -- "$1" $(stats < "$2"); printf '%-46s %7s %7s %7s\n' "$1" "$2" "$3" "$4"; }
row "export: VORN Transfer Out" "$work/ev"
row "export: sqlite3 .mode csv, .output" "$work/es"
row "add with index: VORN Transfer Add" "$work/iv"
row "add with index: sqlite3 .import --csv" "$work/is"
ratio() {
  awk -v a="$(stats < "$2" | cut -d' ' -f2)" -v b="$(stats < "$3" | cut -d' ' -f2)" -v what="$1" \
    'BEGIN { printf "%-46s %7.2fx\n", what, (b > 0 ? a / b : 0) }'
}
ratio "export, VORN / sqlite3 (medians)" "$work/ev" "$work/es"
ratio "add with index, VORN / sqlite3 (medians)" "$work/iv" "$work/is"
