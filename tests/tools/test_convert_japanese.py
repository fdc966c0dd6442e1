"""qzdbcs convert between Shift-JIS and EUC-JP over a text longer than the
tool's chunks (so that chunk seams fall inside it), against Python's codecs
and NFKC (the references of tests/japanese)."""
import os
import sys
import unittest

import tooltest
from tooltest import ToolCase, run

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "japanese"))
from make_reference import jis_pairs, widen  # noqa: E402


def segments():
    """(Shift-JIS bytes, its half-width kana as bytes, EUC-JP with kana widened)."""
    for euc, sjis in jis_pairs():
        yield sjis, euc, euc
    for k in range(0xA1, 0xE0):
        for nxt in (b"\xde", b"\xdf", b"x", b""):
            src = bytes([k]) + nxt
            kana = src.decode("shift_jis")
            yield src, src, widen(kana)
    yield b"plain ASCII line\r\n", b"plain ASCII line\r\n", b"plain ASCII line\r\n"


def texts():
    sjis, plain, wide = bytearray(), bytearray(), bytearray()
    segs = list(segments())
    for rep in range(12):
        # A different ASCII prefix each time shifts every seam by a byte.
        pad = b"." * rep
        for s in [(pad, pad, pad)] + segs:
            sjis += s[0]
            plain += s[1]
            wide += s[2]
    return bytes(sjis), bytes(plain), bytes(wide)


SJIS, _, WIDE = texts()
# Half-width katakana are EUC-JP's own 8E xx.
PLAIN = SJIS.decode("shift_jis").encode("euc_jp")
BACK = WIDE.decode("euc_jp").encode("shift_jis")


class ConvertJapanese(ToolCase):
    def convert(self, *args, stdin=None):
        status, out, err = run("convert", *args, stdin=stdin)
        self.assertEqual(status, 0, err)
        return out

    def test_sjis_to_eucjp(self):
        src = self.write("in.sjis", SJIS)
        self.assertEqual(self.convert("--from", "sjis", "--to", "eucjp", src), PLAIN)

    # The conversion API does not widen yet (see test_convert_options).
    @unittest.expectedFailure
    def test_sjis_to_eucjp_widening_kana(self):
        src = self.write("in.sjis", SJIS)
        self.assertEqual(self.convert("--from", "sjis", "--to", "eucjp", "--kana", src), WIDE)

    def test_eucjp_to_sjis(self):
        euc = self.write("wide.euc", WIDE)
        self.assertEqual(self.convert("--from", "eucjp", "--to", "sjis", euc), BACK)
        self.assertEqual(self.convert("--from", "eucjp", "--to", "sjis", stdin=WIDE), BACK)

    def test_output_file(self):
        euc = self.write("wide.euc", WIDE)
        out = os.path.join(self.tmp, "out.sjis")
        self.assertEqual(self.convert("--from", "eucjp", "--to", "sjis", "-o", out, euc), b"")
        with open(out, "rb") as f:
            self.assertEqual(f.read(), BACK)

    def test_errors(self):
        euc = self.write("wide.euc", WIDE)
        status, _, _ = run("convert", "--from", "gbk", "--to", "sjis", "--kana", euc)
        self.assertEqual(status, 2)
        status, _, _ = run("convert", "--from", "sjis", "--to", "eucjp",
                           os.path.join(self.tmp, "no-such-file"))
        self.assertEqual(status, 2)


if __name__ == "__main__":
    tooltest.main()
