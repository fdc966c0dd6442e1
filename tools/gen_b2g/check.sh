#!/bin/sh
# Regenerates QZB2G.TAB into a temporary directory and compares it byte for
# byte with the committed file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/gen_b2g.py" -o "$tmp/QZB2G.TAB"
if cmp "$tmp/QZB2G.TAB" "$root/data/QZB2G.TAB"; then
  echo "QZB2G.TAB is up to date"
else
  echo "QZB2G.TAB differs from a fresh generation: run tools/gen_b2g/gen_b2g.py -o data/QZB2G.TAB" >&2
  exit 1
fi
