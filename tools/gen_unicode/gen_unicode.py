#!/usr/bin/env python3
"""Generates the eight Unicode table files of the library from the Windows
code pages as Python's codecs give them (cp936, cp950, cp932, cp949).

    python3 tools/gen_unicode/gen_unicode.py OUTDIR

writes into OUTDIR:

  QZGB2UC.TAB QZB52UC.TAB QZJS2UC.TAB QZKS2UC.TAB   coding -> UTF-16
  QZUC2GB.TAB QZUC2B5.TAB QZUC2JS.TAB QZUC2KS.TAB   UTF-16 -> coding
  unicode_tables.txt                                stamp: generator, sources, digests

Nothing is downloaded; the output depends only on the Python version's
codec tables, which the stamp names. The output is deterministic.

Coding -> UTF-16 ("QZ<tag>2UC.TAB"): unsigned 16-bit little-endian code
units, entry i for the double-byte character whose index is i:

  GB, KS  94 x 94:   i = 94 * (lead - 0xA1) + (trail - 0xA1),
                     lead and trail 0xA1..0xFE, 8836 entries
  B5      94 x 157:  i = 157 * (lead - 0xA1) + column,
                     column = trail - 0x40 for trails 0x40..0x7E,
                              63 + trail - 0xA1 for trails 0xA1..0xFE,
                     leads 0xA1..0xFE, 14758 entries
  JS      Shift-JIS, 60 x 188: i = 188 * row + cell,
                     row  = lead - 0x81 for leads 0x81..0x9F,
                            lead - 0xC1 for leads 0xE0..0xFC,
                     cell = trail - 0x40 for trails 0x40..0x7E,
                            trail - 0x41 for trails 0x80..0xFC,
                     11280 entries. The first 94 rows of 94 cells
                     (leads 0x81..0x9F, 0xE0..0xEF) are JIS X 0208 row by
                     row in the 94 x 94 layout; leads 0xF0..0xFC carry
                     the code page's user-defined and IBM extension rows.

A position where the code page has no character holds U+FFFD.

Every file ends with the 32-byte checksum trailer of tools/tablesum after
the entries above; the library's fixed routines never read it.

UTF-16 -> coding ("QZUC2<tag>.TAB"): 65536 entries of two bytes, entry u
for the code unit u: the first byte of the coding's character, then its
second byte, or 0 when the character has one byte. The JS file holds
Shift-JIS codes. A code unit without a character in the code page (lone
surrogates included) holds "?" (0x3F 0x00), the default character the
code page itself writes, so that the text is never cut short by a zero.
The library never reads the entries below 0x100 (it writes those units as
single bytes itself); they hold the unit as one byte, which is what the
library writes for them.
"""

import hashlib
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tablesum"))
import tablesum  # noqa: E402

REPLACEMENT = 0xFFFD
DEFAULT_BYTES = b"?\x00"

# tag -> (codec, kind of the coding -> UTF-16 layout)
CODINGS = [
    ("GB", "cp936", "euc"),
    ("B5", "cp950", "big5"),
    ("JS", "cp932", "sjis"),
    ("KS", "cp949", "euc"),
]


def euc_cells():
    for lead in range(0xA1, 0xFF):
        for trail in range(0xA1, 0xFF):
            yield lead, trail


def big5_cells():
    trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
    for lead in range(0xA1, 0xFF):
        for trail in trails:
            yield lead, trail


def sjis_cells():
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
    for lead in leads:
        for trail in trails:
            yield lead, trail


CELLS = {"euc": euc_cells, "big5": big5_cells, "sjis": sjis_cells}


def decode_unit(codec, lead, trail):
    """The one BMP code unit of a double-byte character, or U+FFFD."""
    try:
        text = bytes((lead, trail)).decode(codec)
    except UnicodeDecodeError:
        return REPLACEMENT
    if len(text) != 1 or ord(text) > 0xFFFF:
        return REPLACEMENT
    return ord(text)


def to_unicode_table(codec, kind):
    out = bytearray()
    for lead, trail in CELLS[kind]():
        out += struct.pack("<H", decode_unit(codec, lead, trail))
    return bytes(out)


def from_unicode_table(codec):
    out = bytearray()
    for u in range(0x10000):
        if u < 0x100:
            out += bytes((u, 0))
            continue
        try:
            code = chr(u).encode(codec)
        except UnicodeEncodeError:
            code = b""
        if len(code) == 1 and code != b"\x00":
            out += code + b"\x00"
        elif len(code) == 2 and code[0] != 0:
            out += code
        else:
            out += DEFAULT_BYTES
    return bytes(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: gen_unicode.py OUTDIR\n")
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    files = []
    for tag, codec, kind in CODINGS:
        files.append(("QZ%s2UC.TAB" % tag, codec, to_unicode_table(codec, kind)))
    for tag, codec, kind in CODINGS:
        files.append(("QZUC2%s.TAB" % tag, codec, from_unicode_table(codec)))
    stamp = [
        "# Unicode table files of the library. Generated; do not edit.",
        "# generator: tools/gen_unicode/gen_unicode.py",
        "# source: Python %d.%d codecs cp936 (gbk), cp950, cp932, cp949"
        % sys.version_info[:2],
        "# no character: U+FFFD towards Unicode, \"?\" (3F 00) towards the coding",
        "# file bytes sha256",
    ]
    for name, codec, content in files:
        # The checksum trailer after the layout above (tools/tablesum).
        data = tablesum.with_trailer(content, name)
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
        stamp.append("%s %d %s" % (name, len(data), hashlib.sha256(data).hexdigest()))
    with open(os.path.join(outdir, "unicode_tables.txt"), "w", newline="\n") as f:
        f.write("\n".join(stamp) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
