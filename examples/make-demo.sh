#!/bin/sh
# Makes the demo data set that `make run` opens: the program itself designs INVENT (a small
# stock list with text, numeric and calculated fields on two form pages, an overlay and an
# index on the item name) and types its fifty records, from the key script demo.keys.
set -e
vorn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data="$2"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$data"
if [ ! -f "$data/INVENT.FIL" ] || [ "$here/demo.keys" -nt "$data/INVENT.FIL" ]; then
  rm -f "$data"/INVENT.*
  (cd "$data" && "$vorn" --batch --play "$here/demo.keys" >/dev/null)
fi
