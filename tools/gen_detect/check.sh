#!/usr/bin/env bash
# Regenerates the ranked detector's model into a temporary directory and
# compares it byte for byte with the committed one in data/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/gen_detect.py" "$tmp"
status=0
for f in detect_model.bin detect_model.txt; do
  if ! cmp -s "$tmp/$f" "$root/data/$f"; then
    echo "gen_detect: data/$f differs from a fresh generation" >&2
    diff "$tmp/detect_model.txt" "$root/data/detect_model.txt" >&2 || true
    status=1
  fi
done
[ $status -eq 0 ] && echo "gen_detect: the detector's model matches"
exit $status
