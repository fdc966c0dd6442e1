#!/usr/bin/env python3
"""Generates the conversion API's table files (data/QZCV*.TAB) from
Python's codecs, and data/convert_tables.txt naming the generator and the
versions of its sources.

    python3 tools/gen_convert/gen_convert.py -o data

Nothing is downloaded and the output is deterministic. The file layout is
described in src/convert/tables.h; every file ends with the checksum
trailer of tools/tablesum/tablesum.py.

Each coding is Python's codec of the same name, taken as it stands, with
one addition: GBK is code page 936, which has the euro sign at the single
byte 0x80 (Python's gbk codec leaves 0x80 undefined). What goes in:
  GRID  every pair (lead 0x80..0xFF, trail 0x40..0xFF) that the codec
        decodes to one character, or (Big5-HKSCS) to a letter and a
        combining mark, and whose lead byte is no character by itself;
  GRD3  EUC-JP: 8F followed by a pair of 0xA1..0xFE (JIS X 0212);
  HIGH  every byte 0x80..0xFF that decodes alone;
  BMP/SUPP  what the codec's encoder gives each code point, when those
        bytes decode back to it: Python's one-way "best fit" encodings
        (shift_jis's U+00A5 -> 5C, big5's U+00A2 -> A246, ...) are left
        out, so that nothing changes silently on the way. A character with
        several codes gets the one Python writes, except in CP932, which
        writes what the Windows code page writes: the first code in code
        order outside the NEC-selected IBM extensions ED40..EEFC (so
        U+2170 is FA40, not EEEF);
  PAIR  the Big5-HKSCS pairs of two code points with one code;
  RNGS  GB18030's four-byte BMP code, as ranges of consecutive linear
        indexes and code points.
"""
import argparse
import hashlib
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tablesum"))
import tablesum  # noqa: E402

GENERATOR = "tools/gen_convert/gen_convert.py"
# The codecs' data changes only between minor versions of Python.
PYTHON = "%d.%d" % sys.version_info[:2]

# file name, Python codec, coding name, extra single bytes (byte -> code point)
CODINGS = [
    ("QZCVGB.TAB", "gb2312", "GB2312", {}),
    ("QZCVGBK.TAB", "gbk", "GBK", {0x80: 0x20AC}),
    ("QZCVG18.TAB", "gb18030", "GB18030", {}),
    ("QZCVB5.TAB", "big5", "BIG5", {}),
    ("QZCV950.TAB", "cp950", "CP950", {}),
    ("QZCVHK.TAB", "big5hkscs", "BIG5-HKSCS", {}),
    ("QZCVSJ.TAB", "shift_jis", "SHIFT_JIS", {}),
    ("QZCV932.TAB", "cp932", "CP932", {}),
    ("QZCVEUCJ.TAB", "euc_jp", "EUC-JP", {}),
    ("QZCVKR.TAB", "euc_kr", "EUC-KR", {}),
    ("QZCV949.TAB", "cp949", "CP949", {}),
]

PAIR_FLAG = 0x80000000


def decode(raw, codec):
    try:
        return raw.decode(codec)
    except UnicodeDecodeError:
        return None


def single_bytes(codec, extra):
    high = {}
    for b in range(0x80, 0x100):
        s = decode(bytes((b,)), codec)
        if s is not None and len(s) == 1:
            high[b] = ord(s)
    high.update(extra)
    return high


def grid(codec, high, prefix=b"", leads=range(0x80, 0x100), trails=range(0x40, 0x100)):
    """{(lead, trail): code point or (first, second)}"""
    cells = {}
    for lead in leads:
        if not prefix and lead in high:
            continue
        for trail in trails:
            s = decode(prefix + bytes((lead, trail)), codec)
            if s is None:
                continue
            if len(s) == 1:
                cells[(lead, trail)] = ord(s)
            elif len(s) == 2 and decode(bytes((lead,)), codec) is None and ord(s[1]) >= 0x300 \
                    and ord(s[1]) < 0x370:
                cells[(lead, trail)] = (ord(s[0]), ord(s[1]))
    return cells


def grid_section(cells, pairs):
    leads = [l for l, _ in cells]
    trails = [t for _, t in cells]
    lf, ll, tf, tl = min(leads), max(leads), min(trails), max(trails)
    out = bytearray(struct.pack("<BBBB", lf, ll, tf, tl))
    for lead in range(lf, ll + 1):
        for trail in range(tf, tl + 1):
            v = cells.get((lead, trail), 0)
            if isinstance(v, tuple):
                if v not in pairs:
                    pairs.append(v)
                v = PAIR_FLAG | pairs.index(v)
            out += struct.pack("<I", v)
    return bytes(out)


def encode_value(raw, codec_name):
    if len(raw) == 1:
        return raw[0]
    if len(raw) == 2:
        return raw[0] << 8 | raw[1]
    if len(raw) == 3 and raw[0] == 0x8F:  # EUC-JP JIS X 0212
        return (raw[1] << 8 | raw[2]) & 0x7F7F
    return None


def linear(b):
    return (((b[0] - 0x81) * 10 + (b[1] - 0x30)) * 126 + (b[2] - 0x81)) * 10 + (b[3] - 0x30)


def gb18030_ranges():
    ranges, prev = [], None
    for b1 in range(0x81, 0x85):
        for b2 in range(0x30, 0x3A):
            for b3 in range(0x81, 0xFF):
                for b4 in range(0x30, 0x3A):
                    raw = bytes((b1, b2, b3, b4))
                    s = decode(raw, "gb18030")
                    if s is None:
                        continue
                    lin, cp = linear(raw), ord(s)
                    if prev is not None and prev == (lin - 1, cp - 1):
                        prev = (lin, cp)
                        continue
                    ranges.append((lin, cp))
                    prev = (lin, cp)
    # One more entry past the last range, so that every range ends at the
    # next one's start: the end of the BMP's four-byte area.
    last_lin = linear(bytes((0x84, 0x31, 0xA4, 0x39)))
    ranges.append((last_lin + 1, 0x10000))
    assert sum(1 for _ in ranges) and ranges[0][0] == 0
    cps = [cp for _, cp in ranges]
    assert cps == sorted(cps), "four-byte ranges must rise in both linear index and code point"
    return ranges


def make_table(file_name, codec, coding, extra):
    sections = []
    high = single_bytes(codec, extra)
    pairs = []
    if codec == "euc_jp":
        cells = grid(codec, high, leads=[0x8E] + list(range(0xA1, 0xFF)), trails=range(0xA1, 0xFF))
        cells3 = grid(codec, high, prefix=b"\x8f", leads=range(0xA1, 0xFF), trails=range(0xA1, 0xFF))
        sections.append((b"GRID", grid_section(cells, pairs)))
        sections.append((b"GRD3", grid_section(cells3, pairs)))
    else:
        cells = grid(codec, high)
        sections.append((b"GRID", grid_section(cells, pairs)))
    if high:
        sections.append((b"HIGH", b"".join(struct.pack("<I", high.get(b, 0)) for b in range(0x80, 0x100))))
    reverse_extra = {cp: b for b, cp in extra.items()}
    # Every code of each code point, in code order (for CP932's choice and
    # the round-trip test of the encoder's values).
    codes_of = {}
    for (lead, trail), v in sorted(cells.items()):
        if not isinstance(v, tuple):
            codes_of.setdefault(v, []).append(lead << 8 | trail)
    for b, v in sorted(high.items()):
        codes_of.setdefault(v, []).append(b)
    if codec == "euc_jp":
        for (lead, trail), v in sorted(cells3.items()):
            codes_of.setdefault(v, []).append((lead << 8 | trail) & 0x7F7F)
    bmp = [0] * 65536
    supp = []
    top = 0x40000 if codec == "big5hkscs" else 0x10000
    for cp in range(0x80, top):
        if 0xD800 <= cp < 0xE000:
            continue
        if cp in reverse_extra:
            value = reverse_extra[cp]
        else:
            try:
                raw = chr(cp).encode(codec)
            except UnicodeEncodeError:
                continue
            value = encode_value(raw, codec)
            if value is None:
                continue  # GB18030's four-byte forms: by ranges
        if value == 0:
            continue
        if value not in codes_of.get(cp, []):
            continue  # one way only: the bytes decode to another character
        if codec == "cp932" and len(codes_of[cp]) > 1:
            outside = [c for c in codes_of[cp] if not 0xED40 <= c <= 0xEEFC]
            value = (outside or codes_of[cp])[0]
        if cp < 0x10000:
            bmp[cp] = value
        else:
            supp.append((cp, value))
    for cp in range(0x80):
        assert chr(cp).encode(codec) == bytes((cp,)), (codec, cp)
        assert decode(bytes((cp,)), codec) == chr(cp), (codec, cp)
    sections.append((b"BMP ", struct.pack("<65536H", *bmp)))
    if supp:
        sections.append((b"SUPP", b"".join(struct.pack("<II", cp, v) for cp, v in supp)))
    if pairs:
        out = b""
        for first, second in pairs:
            raw = (chr(first) + chr(second)).encode(codec)
            out += struct.pack("<III", first, second, encode_value(raw, codec))
        sections.append((b"PAIR", out))
    if codec == "gb18030":
        sections.append((b"RNGS", b"".join(struct.pack("<II", l, c) for l, c in gb18030_ranges())))
    stamp = "generated by %s from Python %s's %s codec for %s; do not edit\n" % (
        GENERATOR, PYTHON, codec, coding)
    sections.append((b"STMP", stamp.encode("ascii")))

    head = b"QZCVTAB1" + struct.pack("<I", len(sections))
    offset = len(head) + 12 * len(sections)
    directory, body = b"", b""
    for tag, data in sections:
        pad = (-(offset + len(body))) % 4
        body += b"\0" * pad
        directory += tag + struct.pack("<II", offset + len(body), len(data))
        body += data
    content = head + directory + body
    return tablesum.with_trailer(content, file_name)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("-o", "--output", required=True, help="directory for the table files")
    args = p.parse_args()
    os.makedirs(args.output, exist_ok=True)
    lines = ["Conversion API table files, generated by %s with Python %s (its codecs are"
             % (GENERATOR, PYTHON),
             "the source: CJK codecs of the standard library, derived from the Unicode",
             "Consortium's and the vendors' mapping files). Regenerate and compare:",
             "tools/gen_convert/check.sh.", ""]
    for file_name, codec, coding, extra in CODINGS:
        data = make_table(file_name, codec, coding, extra)
        with open(os.path.join(args.output, file_name), "wb") as f:
            f.write(data)
        lines.append("%-13s %-11s %s  Python's %s%s" % (
            file_name, coding, hashlib.sha256(data).hexdigest()[:16], codec,
            " + 0x80 <-> U+20AC (code page 936)" if extra else ""))
    with open(os.path.join(args.output, "convert_tables.txt"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
