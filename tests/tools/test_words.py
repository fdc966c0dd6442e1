"""qzdbcs number, date, time, index and cell, checked against Python's
codecs and a numeral writer of the test's own."""
import os
import unittest

import tooltest
from tooltest import ToolCase, run

CODECS = {"gb": "gb2312", "big5": "big5", "sjis": "shift_jis", "eucjp": "euc_jp"}
DIGITS = "零一二三四五六七八九"


def numerals(n, big5=False):
    """Chinese numerals for 1..99999: one 零 per run of zero places between
    nonzero places, 十 alone for 10..19."""
    units = ["萬" if big5 else "万", "千", "百", "十", ""]
    places = [n // 10000, n // 1000 % 10, n // 100 % 10, n // 10 % 10, n % 10]
    out, started, gap = "", False, False
    for i, d in enumerate(places):
        if d == 0:
            gap = started
            continue
        if gap:
            out += "零"
        gap = False
        if not (i == 3 and d == 1 and not started):
            out += DIGITS[d]
        out += units[i]
        started = True
    return out


def line(out):
    return out.rstrip(b"\r\n")


def some(cases, keep=2):
    """All cases natively; the first few under an emulator, where each run
    of the tool costs seconds (the library tests cover the rest)."""
    cases = list(cases)
    return cases if not tooltest.ARGS.runner else cases[:keep]


class Words(ToolCase):
    def test_numbers_in_each_coding(self):
        for coding, codec in CODECS.items():
            for n in some((10010, 1, 10, 11, 101, 1010, 20020, 90909, 99999), keep=1):
                with self.subTest(coding=coding, n=n):
                    status, out, _ = run("number", "--coding", coding, n)
                    self.assertEqual(status, 0)
                    self.assertEqual(line(out).decode(codec), numerals(n, coding == "big5"))

    def test_numbers_in_digits(self):
        for coding, n, expected in some((("gb", 100000, b"100000"), ("ks", -5, b"-5"),
                                         ("ks", 0, b"0"), ("ks", 12, b"12"))):
            with self.subTest(coding=coding, n=n):
                status, out, _ = run("number", "--coding", coding, "--", n)
                self.assertEqual(status, 0)
                self.assertEqual(line(out), expected)

    def test_no_word_form(self):
        # 0 and negative numbers: nothing on standard output, the reason on
        # standard error, exit status 1.
        for coding, n in some((("gb", 0), ("big5", -5), ("sjis", -2147483648), ("eucjp", 0)), keep=1):
            with self.subTest(coding=coding, n=n):
                status, out, err = run("number", "--coding", coding, "--", n)
                self.assertEqual((status, out), (1, b""))
                self.assertIn(f"{coding} has no word form for {n}", err)

    def test_hex(self):
        status, out, _ = run("number", "--coding", "big5", "--hex", 10000)
        self.assertEqual((status, line(out)), (0, b"A4 40 B8 55"))

    def test_dates_and_times(self):
        for coding, codec in some((("gb", "gb2312"), ("sjis", "shift_jis"), ("big5", "big5"),
                                   ("eucjp", "euc_jp"))):
            hour = "时" if coding == "gb" else "時"
            with self.subTest(coding=coding):
                status, out, _ = run("date", "--coding", coding, 2004, 12, "09")
                self.assertEqual(status, 0)
                self.assertEqual(line(out).decode(codec), "2004年12月9日")
                status, out, _ = run("time", "--coding", coding, 9, 5)
                self.assertEqual(line(out).decode(codec), f"9{hour}5分")
        status, out, _ = run("date", "--coding", "gb", -1, 13, 75)
        self.assertEqual(line(out).decode("gb2312"), "-1年13月75日")
        status, out, _ = run("date", "--coding", "ks", 2004, 12, 9)
        self.assertEqual(line(out), b"2004-12-09")
        status, out, _ = run("time", "--coding", "ks", 9, 5)
        self.assertEqual(line(out), b"09:05")

    def test_index_and_cell(self):
        cases = [
            ("gb", "0xD7", "0xF9", [], 3754),
            ("gb", "0xB0", "0xA1", ["--first", "0"], 1504),
            ("sjis", "0x88", "0x9F", [], 94),
            ("sjis", "0x81", "0x40", ["--first", "0x81"], -24252),
            ("big5", "0xC9", "0x40", ["--compact"], 5401),
            ("big5", "0xC7", "0x40", ["--compact"], -1),
            ("big5", "0xC9", "0x40", [], 5809),
        ]
        for coding, lead, trail, extra, expected in some(cases, keep=3):
            with self.subTest(coding=coding, lead=lead, trail=trail):
                status, out, _ = run("index", "--coding", coding, lead, trail, *extra)
                self.assertEqual((status, int(line(out))), (0, expected))
        # cell inverts index; the character is the one the codec knows there.
        for coding, codec, n, extra, char in some((("gb", "gb2312", 3754, [], "座"),
                                                   ("big5", "big5", 5401, ["--compact"], "乂"),
                                                   ("sjis", "shift_jis", 94, [], "亜"),
                                                   ("gb", "gb2312", 0, [], "啊"),
                                                   ("big5", "big5", 0, [], "一"))):
            with self.subTest(coding=coding, n=n):
                status, out, _ = run("cell", "--coding", coding, n, *extra)
                self.assertEqual(status, 0)
                self.assertEqual(bytes.fromhex(line(out).decode()).decode(codec), char)

    def test_utf8_output(self):
        # --utf8 writes the same text in UTF-8, in every coding; --raw and a
        # pipe give the coding's bytes; --hex stays with the coding's bytes.
        cases = [("gb", "number", [10010], "一万零一十"), ("big5", "number", [10010], "一萬零一十"),
                 ("sjis", "date", [2004, 12, 9], "2004年12月9日"),
                 ("eucjp", "time", [9, 5], "9時5分"), ("ks", "date", [2004, 12, 9], "2004-12-09")]
        for coding, cmd, values, text in some(cases, keep=1):
            with self.subTest(coding=coding, cmd=cmd):
                status, out, _ = run(cmd, "--coding", coding, "--utf8", *values)
                self.assertEqual((status, line(out).decode("utf-8")), (0, text))
        codec = CODECS["big5"]
        status, out, _ = run("number", "--coding", "big5", "--raw", 10010)
        self.assertEqual((status, line(out).decode(codec)), (0, "一萬零一十"))
        if not tooltest.ARGS.runner:
            status, out, _ = run("number", "--coding", "big5", "--hex", 10000)
            self.assertEqual((status, line(out)), (0, b"A4 40 B8 55"))
        for flags in some((("--utf8", "--raw"), ("--utf8", "--hex"), ("--raw", "--hex")), keep=1):
            status, _, _ = run("number", "--coding", "gb", *flags, 1)
            self.assertEqual(status, 2)

    @unittest.skipIf(os.name != "posix", "needs a pseudo-terminal")
    def test_terminal_gets_utf8(self):
        # Under an emulator the tool does not see the terminal as one.
        if tooltest.ARGS.runner:
            self.skipTest("the tool runs through an emulator")
        import pty
        import subprocess
        for extra, want in (([], "一万零一十".encode()), (["--raw"], "一万零一十".encode("gb2312"))):
            leader, follower = pty.openpty()
            try:
                p = subprocess.run([tooltest.ARGS.tool, "number", "--coding", "gb", *extra, "10010"],
                                   stdout=follower, stderr=subprocess.PIPE, timeout=60)
                os.close(follower)
                follower = -1
                got = b""
                while True:
                    try:
                        chunk = os.read(leader, 1024)
                    except OSError:
                        break
                    if not chunk:
                        break
                    got += chunk
            finally:
                os.close(leader)
                if follower >= 0:
                    os.close(follower)
            self.assertEqual(p.returncode, 0)
            self.assertEqual(got.rstrip(b"\r\n"), want)

    def test_errors_and_help(self):
        for args in some((("number", "--coding", "gb", "1x"),
                          ("index", "--coding", "gb", "0xZZ", 1),
                          ("number", "--coding", "gb", "99999999999"),
                          ("date", "--coding", "gb", 1, 2),
                          ("number", "--coding", "latin1", 1))):
            with self.subTest(args=args):
                status, _, _ = run(*args)
                self.assertEqual(status, 2)
        for cmd in some(("number", "date", "time", "index", "cell")):
            status, out, _ = run(cmd, "--help")
            self.assertEqual(status, 0)
            self.assertIn(b"--coding", out)


if __name__ == "__main__":
    tooltest.main()
