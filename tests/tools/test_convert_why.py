"""The cases that once made `qzdbcs convert` damage real files: each now
gives the right text (checked against iconv and Python's codecs) or an
error that says where."""
import os
import re
import shutil
import subprocess
import unittest

import realtext
import tooltest
from tooltest import ToolCase, available, run

# "FILE:LINE:COLUMN: byte offset N: ..."
LOCATED = re.compile(r"qzdbcs: (.*):(\d+):(\d+): byte offset (\d+): (.*)")


def located(err):
    """(line, column, offset, what) of each located issue in err."""
    return [(int(m.group(2)), int(m.group(3)), int(m.group(4)), m.group(5))
            for m in map(LOCATED.match, err.splitlines()) if m]


def iconv(data, src, dst, *flags):
    p = subprocess.run(["iconv", *flags, "-f", src, "-t", dst], input=data, capture_output=True)
    return p.stdout


class Why(ToolCase):
    def convert(self, data, *args):
        return run("convert", *args, stdin=data)

    def test_gbk_text(self):
        text = "朱镕基和王喆，堃\n"
        data = iconv(text.encode("utf-8"), "UTF-8", "GBK")
        self.assertEqual(data, text.encode("gbk"))
        # gb is GBK, the coding such files are really in.
        for name in ("gb", "GBK", "cp936"):
            status, out, err = self.convert(data, "--from", name, "--to", "utf-8", "--strict")
            self.assertEqual((status, out.decode("utf-8"), err), (0, text, ""))
        # As GB 2312 proper: a located error (the second character, E9 46).
        status, out, err = self.convert(data, "-f", "GB2312", "-t", "UTF-8", "--strict")
        self.assertEqual(status, 1)
        self.assertEqual(located(err)[0][:3], (1, 3, 2))
        self.assertEqual(out.decode("utf-8"), "朱")
        # Replaced: a byte that cannot be a trail (F, the line end) stays
        # itself; bytes that happen to pair in GB 2312 do, as in Python's
        # codec.
        status, out, err = self.convert(data, "-f", "GB2312", "-t", "UTF-8")
        self.assertEqual(status, 0)
        got = out.decode("utf-8")
        self.assertEqual(got, data.decode("gb2312", "replace"))
        self.assertTrue(got.startswith("朱\ufffdF基和王") and got.endswith("\n"), got)

    def test_cp949_text(self):
        text = "똠 햏\n"
        data = text.encode("cp949")
        for name in ("ks", "CP949", "UHC"):
            status, out, err = self.convert(data, "-f", name, "-t", "UTF-8", "--strict")
            self.assertEqual((status, out.decode("utf-8"), err), (0, text, ""))
        status, out, err = self.convert(data, "-f", "EUC-KR", "-t", "UTF-8", "--strict")
        self.assertEqual(status, 1)
        self.assertEqual(located(err)[0][:3], (1, 1, 0))

    def test_lone_lead_byte_keeps_the_line_end(self):
        data = b"a\xa1\nb\n"
        status, out, err = self.convert(data, "--from", "gb", "--to", "utf-8", "--strict")
        self.assertEqual(status, 1)
        self.assertEqual(located(err)[0][:3], (1, 2, 1))
        self.assertEqual(out, b"a")
        status, out, err = self.convert(data, "--from", "gb", "--to", "utf-8")
        self.assertEqual(status, 0)
        self.assertEqual(out.decode("utf-8"), data.decode("gbk", "replace"))
        self.assertEqual(out.decode("utf-8"), "a\ufffd\nb\n")
        self.assertIn("1 sequence replaced", err)

    def test_no_c1_control_for_an_invalid_byte(self):
        data = b"abc\x81\x30def\n"
        status, out, err = self.convert(data, "--from", "gb", "--to", "utf-8")
        self.assertEqual(status, 0)
        got = out.decode("utf-8")
        self.assertEqual(got, data.decode("gbk", "replace"))
        self.assertFalse(any(0x80 <= ord(c) < 0xA0 for c in got))
        status, out, err = self.convert(data, "--from", "gb", "--to", "utf-8", "--strict")
        self.assertEqual(status, 1)
        self.assertEqual(located(err)[0][:3], (1, 4, 3))

    def test_towards_shift_jis_spaces_and_latin_stay_apart(self):
        text = "漢字 かな·x\n"
        status, out, err = self.convert(text.encode("utf-8"), "--from", "utf-8", "--to", "sjis")
        self.assertEqual(status, 0)
        self.assertEqual(out, text.encode("shift_jis", "replace"))
        self.assertEqual(out.replace(b"?", b""), iconv(text.encode("utf-8"), "UTF-8", "SHIFT_JIS", "-c"))
        (line, column, offset, what), = located(err)
        self.assertEqual((line, column, offset), (1, 14, 13))
        self.assertIn("U+00B7", what)
        status, out, err = self.convert(text.encode("utf-8"), "-f", "utf-8", "-t", "sjis", "--strict")
        self.assertEqual(status, 1)
        status, out, err = self.convert(text.encode("utf-8"), "-f", "utf-8", "-t", "sjis", "-c")
        self.assertEqual((status, out), (0, iconv(text.encode("utf-8"), "UTF-8", "SHIFT_JIS", "-c")))

    def round_trip(self, text, coding, codec):
        data = realtext.encodable(text, codec).encode(codec)
        path = self.write("in.txt", data)
        status, utf8, err = run("convert", "-f", coding, "-t", "UTF-8", path)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(utf8.decode("utf-8"), data.decode(codec))
        back = self.write("back.txt", utf8)
        status, again, err = run("convert", "-f", "UTF-8", "-t", coding, back)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(again, data)

    def test_real_files_survive_utf8_and_back(self):
        if tooltest.under_emulator():
            self.skipTest("megabytes each way: natively")
        # Japanese pages with their spaces after double-byte characters;
        # Chinese pages and fortunes with middle dots.
        ja = realtext.pages("ja", 1_000_000)
        self.assertIn("。 ", ja)
        self.round_trip(ja, "SHIFT_JIS", "shift_jis")
        self.round_trip(ja, "CP932", "cp932")
        self.round_trip(ja, "EUC-JP", "euc_jp")
        zh = realtext.fortunes(1_000_000) + realtext.pages("zh_CN", 500_000)
        self.assertIn("·", zh)
        self.round_trip(zh, "gb", "gbk")
        self.round_trip(zh, "GB2312", "gb2312")
        self.round_trip(realtext.pages("zh_TW", 1_000_000), "BIG5", "big5")
        self.round_trip(realtext.pages("ko", 1_000_000), "ks", "cp949")

    def test_euc_jp_half_width_kana(self):
        text = realtext.encodable(realtext.half_width_kana(realtext.japanese(50_000)), "euc_jp")
        data = text.encode("euc_jp")
        self.assertIn(b"\x8e", data)
        path = self.write("kana.euc", data)
        status, out, err = run("convert", "-f", "eucjp", "-t", "utf-8", "--strict", path)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.decode("utf-8"), text)

    def test_table_files_in_the_current_directory_are_never_read(self):
        gb = "汉字和后面的字\n".encode("gb2312")
        status, want_big5, err = run("convert", "-f", "gb", "-t", "big5", stdin=gb)
        self.assertEqual(status, 0, err)
        status, want_utf8, err = run("convert", "-f", "gb", "-t", "utf-8", stdin=gb)
        self.assertEqual(status, 0, err)
        tables = os.path.join(os.path.dirname(os.path.dirname(tooltest.ARGS.tool)), "share", "qzdbcs32")
        if not os.path.isdir(tables):  # Windows: the tables stand beside the tool
            tables = os.path.dirname(tooltest.ARGS.tool)
        names = [n for n in os.listdir(tables) if n.upper().endswith(".TAB")]
        self.assertTrue(names)
        for name in names:
            with open(os.path.join(self.tmp, name), "wb") as f:
                f.write(bytes(os.path.getsize(os.path.join(tables, name))))
        for dst, want in (("big5", want_big5), ("utf-8", want_utf8)):
            p = subprocess.run(tooltest.command("convert", "-f", "gb", "-t", dst), input=gb,
                               capture_output=True, cwd=self.tmp)
            self.assertEqual((p.returncode, p.stdout), (0, want))
        # Named on purpose, a damaged table is refused with its name.
        status, out, err = run("convert", "--tables", self.tmp, "-f", "gb", "-t", "utf-8", stdin=gb)
        self.assertEqual(status, 2, err)
        self.assertIn(self.tmp, err)

    def test_many_codings_any_case(self):
        status, out, _ = run("convert", "-l")
        self.assertEqual(status, 0)
        self.assertGreaterEqual(len(out.splitlines()), 19)
        names = ("gBk", "Shift_JIS", "euc-jp", "BIG5-hkscs", "cp949", "GB18030", "hz", "iso-2022-jp",
                 "windows-1252", "utf-16be")
        if tooltest.under_emulator():
            names = names[:3]  # seconds a run under Wine
        for name in names:
            if not available(name):
                continue
            status, _, err = run("convert", "-f", name, "-t", "utf-8", stdin=b"abc\n")
            self.assertEqual(status, 0, name + ": " + err)

    def test_cut_utf8_sequence_counts_once(self):
        status, out, err = run("convert", "-f", "utf-8", "-t", "gb", stdin=b"a\xe5\xa5")
        self.assertEqual(status, 0)
        self.assertEqual(out, b"a?")
        self.assertIn(": 1 sequence replaced", err)
        self.assertEqual(len(located(err)), 1)


if __name__ == "__main__":
    tooltest.main()
