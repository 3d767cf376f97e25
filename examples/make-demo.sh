#!/bin/sh
# Makes the demo file INVENT that `make run` opens: the program itself designs it (a small
# stock list with text, numeric and calculated fields on two form pages, an overlay and an
# index on the item name) and types its fifty records, from the key script demo.keys.
#
#   make-demo.sh VORN DATA             makes INVENT in DATA when DATA holds no INVENT file
#   make-demo.sh VORN DATA --replace   makes it afresh; the INVENT files already there are
#                                      moved aside into a dated directory first, never deleted
#
# The demo is made in a scratch directory and moved in only once it is complete, so a failure
# leaves DATA as it was.
set -eu
vorn=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$2
replace=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$data"

# The INVENT files in DATA, whatever the case of their names: the program matches names
# without regard to case.
existing=$(find "$data" -maxdepth 1 -type f -iname 'invent.*' | sort)
if [ -n "$existing" ] && [ "$replace" != --replace ]; then
  if [ -z "$(find "$data" -maxdepth 1 -type f -iname 'invent.fil')" ]; then
    echo "$data holds INVENT files but no INVENT.FIL; 'make demo' makes the demo afresh" \
      "(moving those files aside)." >&2
  fi
  exit 0
fi

scratch=$(mktemp -d "$data/.demo.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# C: is the scratch directory whatever VORN_DRIVES says, and nothing of the user's own
# parameter or autoload files is there to change what the script does.
if ! errors=$(cd "$scratch" && "$vorn" --batch --drive "C=$scratch" \
                --play "$here/demo.keys" 2>&1 >/dev/null) || [ ! -f "$scratch/INVENT.FIL" ]; then
  echo "Could not make the demo file INVENT. $errors" >&2
  exit 1
fi

if [ -n "$existing" ]; then
  aside="$data/INVENT-replaced-$(date +%Y%m%d-%H%M%S)"
  [ ! -e "$aside" ] || aside="$aside-$$"
  mkdir "$aside"
  echo "Replacing the demo file INVENT in $data:" \
    $(find "$data" -maxdepth 1 -type f -iname 'invent.*' -printf '%f\n' | sort)
  find "$data" -maxdepth 1 -type f -iname 'invent.*' -exec mv {} "$aside/" \;
  echo "The old files are kept in $aside"
else
  echo "Making the demo file INVENT in $data"
fi
mv "$scratch"/INVENT.* "$data/"
