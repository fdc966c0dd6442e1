"""qzdbcs detect: the ranked answer's output forms (best with confidence,
--all, --best, --lines), standard input, errors, and a line of any length
in bounded memory."""
import os
import re
import resource
import subprocess

import tooltest
from tooltest import ToolCase, run

HERE = os.path.dirname(os.path.abspath(__file__))



def sample(source):
    with open(os.path.join(HERE, "..", "detect", "samples", source + ".txt"), encoding="utf-8") as f:
        return f.read()


# File contents and the name --best must print for them.
CASES = [
    ("gb.txt", sample("zh_hans").encode("gb2312"), "GB2312"),
    ("gbk.txt", sample("zh_hans").encode("gb2312") + "丂".encode("gbk"), "GBK"),
    ("big5.txt", sample("zh_hant").encode("big5"), "BIG5"),
    ("sjis.txt", sample("ja").encode("shift_jis"), "SHIFT_JIS"),
    ("eucjp.txt", sample("ja").encode("euc_jp"), "EUC-JP"),
    ("jis.txt", sample("ja").encode("iso2022_jp"), "ISO-2022-JP"),
    ("hz.txt", sample("zh_hans").encode("hz"), "HZ"),
    ("utf8.txt", sample("ja").encode("utf-8"), "UTF-8"),
    ("utf16.txt", sample("zh_hant").encode("utf-16"), "UTF-16LE"),
    ("utf16be.txt", sample("zh_hant").encode("utf-16-be"), "UTF-16BE"),
    ("ascii.txt", b"plain text\n", "ASCII"),
    ("empty.txt", b"", "ASCII"),
]


class DetectRanked(ToolCase):
    def test_best_one_line_per_file(self):
        paths = [self.write(name, data) for name, data, _ in CASES]
        status, out, err = run("detect", "--best", *paths)
        self.assertEqual(status, 0, err)
        lines = out.decode().splitlines()
        self.assertEqual(lines, ["%s: %s" % (p, want) for p, (_, _, want) in zip(paths, CASES)])

    def test_default_names_and_confidence(self):
        path = self.write("gb.txt", CASES[0][1])
        status, out, _ = run("detect", path)
        self.assertEqual(status, 0)
        m = re.fullmatch(r"(.*): GB2312 \(confidence (\d\.\d{3})\)\n", out.decode())
        self.assertIsNotNone(m, out)
        self.assertEqual(m.group(1), path)
        self.assertGreater(float(m.group(2)), 0.9)

    def test_all_ranked(self):
        path = self.write("big5.txt", CASES[2][1])
        status, out, _ = run("detect", "--all", path)
        self.assertEqual(status, 0)
        lines = out.decode().splitlines()
        self.assertEqual(lines[0], path + ":")
        rows = [re.fullmatch(r"  (\S+) +(\d\.\d{3})", line) for line in lines[1:]]
        self.assertTrue(all(rows), lines)
        names = [r.group(1) for r in rows]
        self.assertEqual(names[:3], ["BIG5", "CP950", "BIG5-HKSCS"])
        confidences = [float(r.group(2)) for r in rows]
        self.assertEqual(confidences, sorted(confidences, reverse=True))

    def test_lines(self):
        text = b"ascii line\n" + "中文的字符".encode("gb2312") + b"\n\n" + "日本語の文字".encode("shift_jis")
        path = self.write("mixed.txt", text)
        status, out, _ = run("detect", "--lines", "--best", path)
        self.assertEqual(status, 0)
        self.assertEqual(out.decode().splitlines(),
                         ["%s:1: ASCII" % path, "%s:2: GB2312" % path, "%s:3: ASCII" % path,
                          "%s:4: SHIFT_JIS" % path])
        status, out, _ = run("detect", "--lines", path)
        self.assertRegex(out.decode().splitlines()[1], r":2: GB2312 \(confidence \d\.\d{3}\)$")

    def test_positional_options_ask_for_the_verdicts(self):
        path = self.write("gb.txt", CASES[0][1])
        for args in (["--piece", "16"], ["--mode", "1"], ["--verdicts"]):
            with self.subTest(args=args):
                status, out, _ = run("detect", "--lines", *args, path)
                self.assertEqual(status, 0)
                self.assertRegex(out.decode(), r"accepted by: gb")

    def test_standard_input(self):
        data = CASES[3][1]
        status, out, _ = run("detect", "--best", stdin=data)
        self.assertEqual((status, out), (0, b"standard input: SHIFT_JIS\n"))
        status, out, _ = run("detect", "--best", "-", stdin=data)
        self.assertEqual((status, out), (0, b"standard input: SHIFT_JIS\n"))

    def test_unreadable_file_among_others(self):
        good = self.write("gb.txt", CASES[0][1])
        status, out, err = run("detect", "--best", self.tmp + "/missing.txt", good)
        self.assertEqual(status, 2)
        self.assertIn("missing.txt", err)
        self.assertEqual(out.decode(), "%s: GB2312\n" % good)

    def test_one_long_line_in_bounded_memory(self):
        # A line of 256 MiB without a line feed, through a pipe: answered
        # once, in far less memory than the line.
        if tooltest.ARGS.runner:
            self.skipTest("memory of the emulator, not of the tool")
        unit = "中文的字符集，很常见。".encode("gb2312") * 1000
        total = 256 << 20
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        cmd = [tooltest.ARGS.tool, "detect", "--lines", "--best"]
        p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        sent = 0
        while sent < total:
            p.stdin.write(unit)
            sent += len(unit)
        p.stdin.close()
        out = p.stdout.read()
        self.assertEqual(p.wait(), 0)
        self.assertEqual(out, b"standard input:1: GB2312\n")
        peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        if peak_kib > before:  # this child set the peak
            self.assertLess(peak_kib, 64 * 1024)


if __name__ == "__main__":
    tooltest.main()
