"""Chunk seams: every subcommand that converts gives the same output
whatever its read size (QZDBCS_READ_SIZE: 1, 2, 3 and 7 bytes, and 64 KiB
with the seam at every offset of the characters around it), on real text
with half-width kana, GBK extension characters and 7-bit escapes."""
import functools
import re

import realtext
import tooltest
from tooltest import ToolCase, available, run, under_emulator


@functools.lru_cache(maxsize=None)
def texts():
    ja = realtext.half_width_kana(realtext.japanese(1500))
    ja_full = realtext.japanese(1500)
    zh_tw = realtext.traditional(1500)
    zh_cn = realtext.simplified(1500)
    ko = realtext.korean(1500)
    gbk = realtext.encodable(zh_tw + zh_cn, "gbk")
    gb = realtext.encodable(zh_cn, "gb2312")
    return {
        "sjis": realtext.encodable(ja, "cp932").encode("cp932"),
        "eucjp": realtext.encodable(ja, "euc_jp").encode("euc_jp"),
        "iso2022jp": realtext.encodable(ja_full, "iso2022_jp").encode("iso2022_jp"),
        "gbk": gbk.encode("gbk"),
        "gb": gb.encode("gb2312"),
        "hz": gb.encode("hz"),
        "big5": realtext.encodable(zh_tw, "big5").encode("big5"),
        "ks": realtext.encodable(ko, "euc_kr").encode("euc_kr"),
        "utf8": (ja + zh_tw + ko).encode("utf-8"),
        "utf16": (ja + zh_tw).encode("utf-16-le"),
    }


# (name, arguments, text)
CASES = [
    ("convert sjis", ["convert", "-f", "CP932", "-t", "UTF-8"], "sjis"),
    ("convert eucjp", ["convert", "-f", "EUC-JP", "-t", "UTF-16LE"], "eucjp"),
    ("convert iso-2022-jp", ["convert", "-f", "ISO-2022-JP", "-t", "EUC-JP"], "iso2022jp"),
    ("convert gbk", ["convert", "-f", "GBK", "-t", "UTF-8"], "gbk"),
    ("convert gb18030", ["convert", "-f", "UTF-8", "-t", "GB18030"], "utf8"),
    ("convert gb big5", ["convert", "-f", "gb", "-t", "big5"], "gb"),
    ("convert hz", ["convert", "-f", "HZ", "-t", "BIG5"], "hz"),
    ("convert big5", ["convert", "-f", "BIG5", "-t", "GB2312"], "big5"),
    ("convert ks", ["convert", "-f", "EUC-KR", "-t", "UTF-8"], "ks"),
    ("convert utf-8 sjis", ["convert", "-f", "UTF-8", "-t", "SHIFT_JIS", "-c"], "utf8"),
    ("convert utf-16", ["convert", "-f", "UTF-16LE", "-t", "EUC-JP", "-c"], "utf16"),
    ("convert sjis kana", ["convert", "-f", "sjis", "-t", "eucjp", "--kana"], "sjis"),
    ("decode hz", ["decode", "-c", "gb"], "hz"),
    ("decode iso-2022-jp", ["decode", "-c", "eucjp"], "iso2022jp"),
    ("encode gb", ["encode", "-c", "gb"], "gb"),
    ("encode eucjp", ["encode", "-c", "eucjp", "--fold"], "eucjp"),
    ("scan sjis", ["scan", "-c", "sjis"], "sjis"),
]

SMALL_READS = [1, 2, 3, 7]
SEAM = 64 * 1024


class Seams(ToolCase):
    def output(self, args, path, read_size=None):
        env = {"QZDBCS_READ_SIZE": str(read_size)} if read_size else None
        status, out, err = run(*args, path, env=env)
        return status, out, err

    def check(self, name, args, data, read_sizes_and_prefixes, reference_size=None):
        """The output with each read size equals the output with
        reference_size (default: the subcommand's own), on data after an
        ASCII prefix of each length."""
        if args[0] == "convert" and not (available(args[2]) and available(args[4])):
            return
        if "--kana" in args:  # refused until the library widens (see test_convert_options)
            status, _, err = run(*args, stdin=b"")
            if status == 2 and "does not widen" in err:
                return
        for size, prefix in read_sizes_and_prefixes:
            with self.subTest(name, read_size=size, prefix=prefix):
                body = b"." * prefix + data
                path = self.write("in.txt", body)
                want = self.output(args, path, reference_size)
                self.assertIn(want[0], (0, 1), want[2])
                got = self.output(args, path, size)
                self.assertEqual(got, want)

    def test_small_reads(self):
        cases = CASES
        if under_emulator():
            cases = [CASES[0], CASES[12]]  # each run costs seconds under Wine
        for name, args, text in cases:
            data = texts()[text]
            reads = [(s, p) for s in SMALL_READS for p in range(s)]
            if under_emulator():
                reads = [(7, 3)]  # each read is a round trip through Wine
            self.check(name, args, data, reads)

    def test_seam_at_64k_at_every_offset(self):
        cases = CASES
        if under_emulator():
            cases = [CASES[3], CASES[13]]
        for name, args, text in cases:
            data = texts()[text]
            big = data * (SEAM // len(data) + 2)
            # Put the seam at each offset of the eight bytes that follow a
            # line start near it, whatever the characters there are.
            start = big.find(b"\n", SEAM - 256) + 1
            shifts = [SEAM - start + k for k in range(8) if SEAM - start + k >= 0]
            if under_emulator():
                shifts = shifts[1:2]
            # Against reads of a prime size, whose seams fall elsewhere.
            self.check(name, args, big, [(SEAM, s) for s in shifts], reference_size=4093)

    def test_issue_locations_whatever_the_reads(self):
        # A file is converted where it lies and its lines counted only where
        # an issue asks; standard input is read in chunks and counted as it
        # goes. Both locate the same bad bytes at the same lines and columns,
        # whatever the read size, the last one (cut at the end) included.
        lines = [("行%d " % i).encode("gbk") * (i % 5) + b"\xff" + "字".encode("gbk") * i + b"\n"
                 for i in range(12)]
        data = b"".join(lines) + b"end \x81"
        want, offset = [], 0
        for i, line in enumerate(lines[:10]):
            want.append("%d:%d: byte offset %d" % (i + 1, line.index(b"\xff") + 1, offset + line.index(b"\xff")))
            offset += len(line)
        path = self.write("bad.txt", data)
        args = ["convert", "-f", "GBK", "-t", "UTF-8"]
        for show, expected in ((10, want), (13, want + ["11:%d: byte offset %d" % (
                lines[10].index(b"\xff") + 1, offset + lines[10].index(b"\xff")),
                "12:%d: byte offset %d" % (lines[11].index(b"\xff") + 1,
                                           offset + len(lines[10]) + lines[11].index(b"\xff")),
                "13:5: byte offset %d" % (len(data) - 1)])):
            for size in (None, 1, 7, 4093):
                env = {"QZDBCS_READ_SIZE": str(size)} if size else None
                for source in ("file", "stdin"):
                    with self.subTest(show=show, read_size=size, source=source):
                        if source == "file":
                            status, out, err = run(*args, "--show", show, path, env=env)
                        else:
                            status, out, err = run(*args, "--show", show, stdin=data, env=env)
                        self.assertEqual(status, 0, err)
                        got = re.findall(r":(\d+:\d+: byte offset \d+):", err)
                        self.assertEqual(got, expected)
                        self.assertIn("13 sequences replaced", err)

    def test_euc_jp_kana_at_the_seam(self):
        # Once, EUC-JP output depended on where the chunks fell: the same
        # text read from a file and behind one more byte on a pipe.
        data = b"\xa4\xa2" * 32767 + b"a\x8e\xb1" + b"\xa4\xa4" * 3 + b"\n"
        want = data.decode("euc_jp")
        path = self.write("s.txt", data)
        for form, codec in (("UTF-8", "utf-8"), ("UTF-16LE", "utf-16-le")):
            status, out, err = run("convert", "--from", "eucjp", "--to", form, path)
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(out.decode(codec), want)
            status, out, err = run("convert", "--from", "eucjp", "--to", form, "-", stdin=b"x" + data)
            self.assertEqual((status, err), (0, ""))
            self.assertEqual(out.decode(codec), "x" + want)


if __name__ == "__main__":
    tooltest.main()
