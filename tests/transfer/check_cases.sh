#!/bin/sh
# Regenerates python_cases.inc into a temporary file and compares it byte
# for byte with the committed one.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
python3 "$here/make_cases.py" "$tmp"
cmp "$tmp" "$here/python_cases.inc"
echo "python_cases.inc is up to date"
