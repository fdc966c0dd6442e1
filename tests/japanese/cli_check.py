#!/usr/bin/env python3
"""Runs `qzdbcs convert` between Shift-JIS and EUC-JP over a text longer
than the tool's chunks (so that chunk seams fall inside it) and compares
with Python's codecs and NFKC.

usage: cli_check.py WORKDIR COMMAND... (the tool, possibly behind an emulator)
"""
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_reference import jis_pairs, widen  # noqa: E402


def segments():
    """(Shift-JIS bytes, EUC-JP with kana kept, EUC-JP with kana widened)."""
    for euc, sjis in jis_pairs():
        yield sjis, euc, euc
    for k in range(0xA1, 0xE0):
        for nxt in (b"\xde", b"\xdf", b"x", b""):
            src = bytes([k]) + nxt
            kana = src.decode("shift_jis")
            yield src, src, widen(kana)
    yield b"plain ASCII line\r\n", b"plain ASCII line\r\n", b"plain ASCII line\r\n"


def run(cmd, args, stdin=None):
    p = subprocess.run(cmd + args, input=stdin, capture_output=True)
    return p.returncode, p.stdout, p.stderr


def main():
    work = Path(sys.argv[1])
    cmd = sys.argv[2:]
    work.mkdir(parents=True, exist_ok=True)
    sjis, plain, wide = bytearray(), bytearray(), bytearray()
    segs = list(segments())
    for rep in range(12):
        # A different ASCII prefix each time shifts every seam by a byte.
        pad = b"." * rep
        for s in [(pad, pad, pad)] + segs:
            sjis += s[0]
            plain += s[1]
            wide += s[2]
    src = work / "in.sjis"
    src.write_bytes(bytes(sjis))
    failures = 0

    def check(what, args, expected, code=0, stdin=None):
        nonlocal failures
        rc, out, err = run(cmd, args, stdin)
        ok = rc == code and (expected is None or out == expected)
        if not ok:
            failures += 1
            first = next((i for i, (a, b) in enumerate(zip(out, expected or b"")) if a != b), None)
            print("FAIL %s: exit %d, %d bytes (expected %s), first difference at %s\n%s"
                  % (what, rc, len(out), len(expected) if expected else "-", first, err.decode()))
        else:
            print("ok   %s" % what)

    check("sjis -> eucjp", ["convert", "--from", "sjis", "--to", "eucjp", str(src)], bytes(plain))
    check("sjis -> eucjp --kana", ["convert", "--from", "sjis", "--to", "eucjp", "--kana", str(src)],
          bytes(wide))
    euc = work / "wide.euc"
    euc.write_bytes(bytes(wide))
    back = bytes(wide).decode("euc_jp").encode("shift_jis")
    check("eucjp -> sjis", ["convert", "--from", "eucjp", "--to", "sjis", str(euc)], back)
    check("standard input", ["convert", "--from", "eucjp", "--to", "sjis"], back, stdin=bytes(wide))
    out = work / "out.sjis"
    check("-o file", ["convert", "--from", "eucjp", "--to", "sjis", "-o", str(out), str(euc)], b"")
    if out.read_bytes() != back:
        failures += 1
        print("FAIL -o file contents")
    check("--kana with another pair", ["convert", "--from", "eucjp", "--to", "sjis", "--kana",
                                       str(euc)], None, code=2)
    check("missing input file", ["convert", "--from", "sjis", "--to", "eucjp",
                                 str(work / "no-such-file")], None, code=2)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
