"""qzdbcs convert with iconv's conventions: -f/--from, -t/--to, -c,
--strict, -l/--list, several inputs one after another, '-' for standard
input, any coding to any coding, the old names, --help and --version;
every substitution counted and located, the count matching the output."""
import os
import re

import tooltest
from tooltest import ToolCase, available, run, under_emulator

# Our coding names and Python's codecs for them.
CODECS = {
    "GB2312": "gb2312", "GBK": "gbk", "GB18030": "gb18030", "HZ": "hz", "BIG5": "big5",
    "CP950": "cp950", "BIG5-HKSCS": "big5hkscs", "SHIFT_JIS": "shift_jis", "CP932": "cp932",
    "EUC-JP": "euc_jp", "ISO-2022-JP": "iso2022_jp", "EUC-KR": "euc_kr", "CP949": "cp949",
    "UTF-8": "utf-8", "UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be",
}
# Han characters, kana-free, that every CJK coding has.
COMMON = "中文 abc 日本\n"
OLD_NAMES = {"gb": "gbk", "big5": "big5", "eucjp": "euc_jp", "sjis": "shift_jis", "ks": "cp949",
             "utf-8": "utf-8", "utf-16le": "utf-16-le"}


class IconvConventions(ToolCase):
    def test_any_coding_to_any_coding(self):
        names = list(CODECS)
        if under_emulator():
            names = ["GBK", "BIG5", "CP932", "UTF-8", "UTF-16BE", "ISO-2022-JP"]
        names = [n for n in names if available(n)]
        for src in names:
            data = COMMON.encode(CODECS[src])
            path = self.write("in.txt", data)
            for dst in names:
                with self.subTest(src=src, dst=dst):
                    status, out, err = run("convert", "-f", src, "-t", dst, path)
                    self.assertEqual((status, err), (0, ""))
                    self.assertEqual(out, COMMON.encode(CODECS[dst]))

    def test_long_options_and_old_names(self):
        for old, codec in OLD_NAMES.items():
            with self.subTest(old):
                status, out, err = run("convert", "--from", old, "--to", "UTF-8",
                                       stdin=COMMON.encode(codec))
                self.assertEqual((status, out.decode("utf-8"), err), (0, COMMON, ""))
                status, out, err = run("convert", "--from", "utf-8", "--to", old.upper(),
                                       stdin=COMMON.encode("utf-8"))
                self.assertEqual((status, out, err), (0, COMMON.encode(codec), ""))

    def test_list_names_every_coding_with_its_aliases(self):
        for flag in ("-l", "--list"):
            status, out, err = run("convert", flag)
            self.assertEqual(status, 0, err)
            lines = out.decode().splitlines()
            names = [re.match(r"(\S+)", line).group(1) for line in lines]
            for name in list(CODECS) + ["UTF-16", "ISO-8859-1", "WINDOWS-1252"]:
                self.assertIn(name, names)
        # Every alias listed is taken, in any case.
        for line in lines:
            m = re.match(r"(\S+)(?: \((.*)\))?$", line)
            self.assertIsNotNone(m, line)
            if not available(m.group(1)):
                continue
            for alias in (m.group(2) or "").split(", ")[:3]:
                if alias:
                    status, _, err = run("convert", "-f", alias.lower(), "-t", m.group(1), stdin=b"a")
                    self.assertEqual(status, 0, alias + ": " + err)

    def test_several_inputs_and_standard_input(self):
        a = self.write("a.txt", "一\n".encode("gbk"))
        b = self.write("b.txt", "三\n".encode("gbk"))
        status, out, err = run("convert", "-f", "GBK", "-t", "UTF-8", a, "-", b, stdin="二\n".encode("gbk"))
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.decode("utf-8"), "一\n二\n三\n")
        out_path = os.path.join(self.tmp, "out.txt")
        status, _, err = run("convert", "-f", "GBK", "-t", "UTF-8", "-o", out_path, a, b)
        self.assertEqual((status, err), (0, ""))
        with open(out_path, "rb") as f:
            self.assertEqual(f.read().decode("utf-8"), "一\n三\n")
        # Each input is a text of its own: offsets and lines start again,
        # and a character cut at the end of one is not completed by the next.
        cut = self.write("cut.txt", b"x\xd2")
        status, out, err = run("convert", "-f", "GBK", "-t", "UTF-8", a, cut, b)
        self.assertEqual(status, 0)
        self.assertEqual(out.decode("utf-8"), "一\nx\ufffd三\n")
        self.assertRegex(err, r"cut\.txt:1:2: byte offset 1: ")

    def test_drop_replace_strict(self):
        data = "ok 中文\n".encode("utf-8") + b"\xff\xfe bad\n" + "한국 €\n".encode("utf-8")
        status, out, err = run("convert", "-f", "UTF-8", "-t", "GB2312", stdin=data)
        self.assertEqual(status, 0)
        self.assertEqual(out, "ok 中文\n".encode("gb2312") + b"?? bad\n?? ?\n")
        status, out, err = run("convert", "-c", "-f", "UTF-8", "-t", "GB2312", stdin=data)
        self.assertEqual((status, out), (0, "ok 中文\n".encode("gb2312") + b" bad\n \n"))
        self.assertIn("5 sequences dropped (2 invalid, 3 unmappable)", err)
        path = self.write("in.txt", data)
        out_path = self.write("out.txt", b"old\n")
        status, out, err = run("convert", "--strict", "-f", "UTF-8", "-t", "GB2312", path, "-o", out_path)
        self.assertEqual(status, 1)
        self.assertRegex(err, r"in\.txt:2:1: byte offset 10: invalid UTF-8 bytes FF")
        with open(out_path, "rb") as f:
            self.assertEqual(f.read(), b"old\n")
        self.assertEqual(sorted(os.listdir(self.tmp)), ["in.txt", "out.txt"])
        status, _, err = run("convert", "-c", "--strict", "-f", "UTF-8", "-t", "GB2312", stdin=b"")
        self.assertEqual(status, 2)
        # iconv's //IGNORE suffix is -c; //TRANSLIT is taken as the name alone.
        status, out, err = run("convert", "-f", "UTF-8", "-t", "gb2312//IGNORE", stdin=data)
        self.assertEqual((status, out), (0, "ok 中文\n".encode("gb2312") + b" bad\n \n"))
        self.assertIn("5 sequences dropped", err)
        status, out, err = run("convert", "-f", "UTF-8", "-t", "GB2312//TRANSLIT", stdin=data)
        self.assertEqual((status, out), (0, "ok 中文\n".encode("gb2312") + b"?? bad\n?? ?\n"))

    def test_substitutions_located_then_counted(self):
        # Every line holds one bad byte; the first ten are located, then
        # the total, which is the number of substitutes written.
        lines = [b"line %d \xff end\n" % i for i in range(25)]
        status, out, err = run("convert", "-f", "GBK", "-t", "UTF-8", stdin=b"".join(lines))
        self.assertEqual(status, 0)
        where = re.findall(r":(\d+):(\d+): byte offset (\d+):", err)
        self.assertEqual(len(where), 10)
        offset = 0
        for i, (line, column, off) in enumerate(where):
            self.assertEqual((int(line), int(column), int(off)),
                             (i + 1, lines[i].index(b"\xff") + 1, offset + lines[i].index(b"\xff")))
            offset += len(lines[i])
        self.assertIn("25 sequences replaced", err)
        self.assertEqual(out.decode("utf-8").count("\ufffd"), 25)
        status, _, err = run("convert", "--show", "0", "-f", "GBK", "-t", "UTF-8", stdin=b"".join(lines))
        self.assertEqual(re.findall(r"byte offset", err), [])
        self.assertIn("25 sequences replaced", err)

    def test_lines_of_utf16_in_either_order(self):
        text = "一\n二\n三\ud800x\n"  # a lone surrogate on line 3, column 2 (in units)
        for name, data in (("UTF-16LE", text.encode("utf-16-le", "surrogatepass")),
                           ("UTF-16BE", text.encode("utf-16-be", "surrogatepass")),
                           ("UTF-16", b"\xfe\xff" + text.encode("utf-16-be", "surrogatepass")),
                           ("UTF-16", b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass"))):
            with self.subTest(name=name, bom=data[:2]):
                status, out, err = run("convert", "-f", name, "-t", "UTF-8", stdin=data)
                self.assertEqual(status, 0)
                self.assertRegex(err, r"standard input:3:\d+: byte offset %d:" % data.index(
                    "\ud800".encode("utf-16-le" if data[:2] != b"\xfe\xff" and name != "UTF-16BE"
                                     else "utf-16-be", "surrogatepass")))

    def test_count_matches_what_was_written(self):
        # Cut, invalid and unmappable sequences of several lengths.
        cases = [
            ("UTF-8", "GB2312", b"a\xe5\xa5", "?"),
            ("UTF-8", "GBK", b"\xe5\xa5\xe5\xa5b\xc0\xaf\xed\xa0\x80", "?"),
            ("UTF-8", "UTF-16LE", b"x\xf0\x9f\x98", "\ufffd"),
            ("GBK", "UTF-8", b"\x81\x7f\xff\xa1", "\ufffd"),
            ("SHIFT_JIS", "UTF-8", b"\x81\x20\x85\x40\xa0", "\ufffd"),
            ("EUC-JP", "UTF-8", b"\x8e\x20\x8f\xa1\xa1\xa4", "\ufffd"),
            ("UTF-8", "BIG5", "ㄅ€₩한".encode("utf-8"), "?"),
        ]
        for src, dst, data, mark in cases:
            with self.subTest(src=src, dst=dst, data=data):
                status, out, err = run("convert", "-f", src, "-t", dst, stdin=data)
                self.assertEqual(status, 0)
                written = out.decode(CODECS[dst], "replace").count(mark)
                counted = re.search(r": (\d+) sequences? replaced", err)
                self.assertIsNotNone(counted, err)
                self.assertEqual(int(counted.group(1)), written, err)

    def test_help_and_version(self):
        status, out, _ = run("convert", "--help")
        self.assertEqual(status, 0)
        text = " ".join(out.decode().split())
        self.assertIn("GB2312 <-> BIG5", text)
        self.assertIn("neighbouring characters choose", text)
        for flag in ("-f,--from", "-t,--to", "-c", "--strict", "-l,--list", "-o,--output"):
            self.assertIn(flag, text)
        status, out, _ = run("--version")
        self.assertEqual(status, 0)
        self.assertRegex(out.decode(), r"^qzdbcs \d+\.\d+\.\d+")

    def test_usage_errors(self):
        for args, what in ((["-f", "nope", "-t", "utf-8"], "unknown coding 'nope'"),
                           (["-t", "utf-8"], "--from"),
                           (["-f", "gbk"], "--to"),
                           (["-f", "gbk", "-t", "big5", "--kana"], "--kana")):
            status, _, err = run("convert", *args, stdin=b"a")
            self.assertEqual(status, 2)
            self.assertIn(what, err)


if __name__ == "__main__":
    tooltest.main()
