#!/usr/bin/env bash
# Regenerates the conversion API's table files into a temporary directory
# and compares them byte for byte with the committed ones in data/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/gen_convert.py" -o "$tmp"
status=0
for f in "$tmp"/*; do
  name=$(basename "$f")
  if ! cmp -s "$f" "$root/data/$name"; then
    echo "gen_convert: data/$name differs from a fresh generation" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "gen_convert: all table files match"
exit $status
