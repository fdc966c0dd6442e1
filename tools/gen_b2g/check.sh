#!/bin/sh
# Checks the readers of the training text against Python's gettext, then
# regenerates QZB2G.TAB into a temporary directory and compares it byte for
# byte with the committed file.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! python3 "$here/test_corpus.py" >"$tmp/test.log" 2>&1; then
  cat "$tmp/test.log" >&2
  exit 1
fi
tail -n 3 "$tmp/test.log"
python3 "$here/gen_b2g.py" -o "$tmp/QZB2G.TAB"
if cmp "$tmp/QZB2G.TAB" "$root/data/QZB2G.TAB"; then
  echo "QZB2G.TAB is up to date"
else
  echo "QZB2G.TAB differs from a fresh generation: run tools/gen_b2g/gen_b2g.py -o data/QZB2G.TAB" >&2
  exit 1
fi
