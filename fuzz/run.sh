#!/bin/sh
# Runs one fuzz target briefly from its seed corpus; new inputs go to a scratch directory so
# the committed corpus stays as it is.
set -e
target="$1"
corpus="$2"
seconds="${VORN_FUZZ_SECONDS:-10}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$corpus"
cd "$scratch"
"$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
  "$scratch" "$corpus"
