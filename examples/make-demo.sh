#!/bin/sh
# Prepares the scratch data directory that `make run` starts in. The demo file itself is made
# by the program from a key script once file design lands; until then the directory is empty.
set -e
vorn="$1"
data="$2"
mkdir -p "$data"
