#!/usr/bin/env bash
# Regenerates the Unicode table files into a temporary directory and
# compares them byte for byte with the committed ones in data/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/gen_unicode.py" "$tmp"
status=0
for f in QZGB2UC.TAB QZB52UC.TAB QZJS2UC.TAB QZKS2UC.TAB \
         QZUC2GB.TAB QZUC2B5.TAB QZUC2JS.TAB QZUC2KS.TAB unicode_tables.txt; do
  if ! cmp -s "$tmp/$f" "$root/data/$f"; then
    echo "gen_unicode: data/$f differs from a fresh generation" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "gen_unicode: all table files match"
exit $status
