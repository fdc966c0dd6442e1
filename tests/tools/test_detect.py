"""qzdbcs detect --verdicts: the fixed detectors' verdicts on the samples encoded with Python's codecs,
blocks and pieces on long input, standard input, exit statuses."""
import os
import re

import tooltest
from tooltest import ToolCase, run

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = {"gb": ("zh_hans", "gb2312"), "big5": ("zh_hant", "big5"),
           "sjis": ("ja", "shift_jis"), "eucjp": ("ja", "euc_jp")}


def encoded(coding):
    source, codec = SAMPLES[coding]
    with open(os.path.join(HERE, "..", "detect", "samples", source + ".txt"), encoding="utf-8") as f:
        return f.read().encode(codec)


def report(out):
    """{coding: (stateless verdict, lines accepted, lines)} and the summary."""
    text = out.decode()
    rows = {}
    for m in re.finditer(r"^  (\w+) +stateless (yes|no)(.*)$", text, re.M):
        lines = re.search(r"lines (\d+) of (\d+)", m.group(3))
        rows[m.group(1)] = (m.group(2),) + ((int(lines.group(1)), int(lines.group(2))) if lines else (None, None))
    summary = re.search(r"accepted by: (.*)$", text, re.M).group(1).split()
    return rows, summary


class Detect(ToolCase):
    def test_samples(self):
        # What the stateless rules can tell apart: GB from Big5 and EUC-JP
        # from Shift-JIS; with the lines, kana rule GB out for EUC-JP text.
        expect = {
            "gb": ({"gb": "yes", "big5": "no", "eucjp": "yes", "sjis": "no"}, ["gb", "eucjp"]),
            "big5": ({"gb": "no", "big5": "yes", "eucjp": "no", "sjis": "yes"}, ["big5", "sjis"]),
            "sjis": ({"gb": "no", "big5": "yes", "eucjp": "no", "sjis": "yes"}, ["big5", "sjis"]),
            "eucjp": ({"gb": "yes", "big5": "no", "eucjp": "yes", "sjis": "no"}, ["eucjp"]),
        }
        for coding, (verdicts, accepted) in expect.items():
            with self.subTest(coding=coding):
                path = self.write(coding + ".txt", encoded(coding))
                status, out, _ = run("detect", "--verdicts", "--lines", path)
                self.assertEqual(status, 0)
                rows, summary = report(out)
                self.assertEqual({c: r[0] for c, r in rows.items()}, verdicts)
                self.assertEqual(summary, accepted)
                lines = encoded(coding).count(b"\n")
                self.assertEqual(rows[coding][1:], (lines, lines))

    def test_several_files_and_standard_input(self):
        gb = self.write("gb.txt", encoded("gb"))
        big5 = self.write("big5.txt", encoded("big5"))
        status, out, _ = run("detect", "--verdicts", gb, big5)
        self.assertEqual(status, 0)
        self.assertEqual(len(re.findall(rb"accepted by:", out)), 2)
        status, piped, _ = run("detect", "--verdicts", "--lines", stdin=encoded("eucjp"))
        self.assertEqual(status, 0)
        status, from_file, _ = run("detect", "--verdicts", "--lines", self.write("e.txt", encoded("eucjp")))
        self.assertEqual(piped.split(b"\n")[1:], from_file.split(b"\n")[1:])

    def test_long_input_in_blocks_and_pieces(self):
        # Several 64 KiB blocks, one line, double-byte characters on both
        # alignments of the block seams.
        data = b"x" + encoded("big5").replace(b"\n", b"") * 120
        path = self.write("long.txt", data)
        status, out, _ = run("detect", "--verdicts", "--lines", "--piece", "16", path)
        self.assertEqual(status, 0)
        rows, summary = report(out)
        self.assertIn("big5", summary)
        self.assertEqual(rows["big5"][1:], (1, 1))
        self.assertRegex(out.decode(), r"big5 +stateless yes \((\d+) of \1 blocks\)")
        self.assertRegex(out.decode(), r"gb +stateless no \(0 of \d+ blocks\)")

    def test_accepted_by_none(self):
        # Big5 refuses lead 0xC8, GB the kana row, Shift-JIS leads above
        # 0xEA and EUC-JP the low trail.
        line = bytes([0xC8, 0xA1, 0xA4, 0xA1, 0xEB, 0xA1, 0xB0, 0x40]) + b"\n"
        path = self.write("none.txt", line * 5)
        status, out, _ = run("detect", "--verdicts", "--lines", path)
        self.assertEqual(status, 1)
        self.assertEqual(report(out)[1], ["none"])
        status, _, _ = run("detect", "--verdicts", path)
        self.assertEqual(status, 0)

    def test_errors(self):
        status, _, err = run("detect", self.tmp + "/missing.txt")
        self.assertEqual(status, 2)
        self.assertIn("missing.txt", err)
        status, _, _ = run("detect", "--mode", "3", self.write("a.txt", b"a"))
        self.assertEqual(status, 2)
        status, out, _ = run("detect", "--help")
        self.assertEqual(status, 0)
        self.assertIn(b"--lines", out)


if __name__ == "__main__":
    tooltest.main()
