#!/bin/sh
# Checks the readers of the training text against Python's gettext, then
# regenerates QZB2G.TAB into a temporary directory and compares it byte for
# byte with the committed file. When the pinned packages of the training
# text cannot be downloaded (the archive has moved on and this machine has
# no copy in its cache), it says so and checks what can be checked without
# them: the header, the Big5-to-GB block, the candidates' forms.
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
status=0
python3 "$here/gen_b2g.py" -o "$tmp/QZB2G.TAB" || status=$?
if [ "$status" -eq 3 ]; then
  echo "WARNING: QZB2G.TAB not regenerated: the training text cannot be downloaded (above);" \
       "checked without it" >&2
  python3 "$here/gen_b2g.py" -o "$root/data/QZB2G.TAB" --verify-without-text
  echo "QZB2G.TAB passes the checks that need no training text"
  exit 0
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi
if cmp "$tmp/QZB2G.TAB" "$root/data/QZB2G.TAB"; then
  echo "QZB2G.TAB is up to date"
else
  echo "QZB2G.TAB differs from a fresh generation: run tools/gen_b2g/gen_b2g.py -o data/QZB2G.TAB" >&2
  exit 1
fi
