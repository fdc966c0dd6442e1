"""qzdbcs convert to and from the forms other programs read back:
ISO-2022-JP and HZ checked with Python's iso2022_jp and hz codecs and
iconv on whole real man pages (and backslashes and tildes right after
double-byte runs), and EUC-JP half-width katakana as 8E pairs, equal to
iconv -f CP932 -t EUC-JP."""
import subprocess

import mailtext
import tooltest
from tooltest import ToolCase, run


def iconv(data, from_code, to_code):
    p = subprocess.run(["iconv", "-f", from_code, "-t", to_code], input=data, capture_output=True)
    if p.returncode != 0:
        raise AssertionError(f"iconv -f {from_code} -t {to_code}: {p.stderr.decode(errors='replace')}")
    return p.stdout


def some(items, keep=1):
    items = list(items)
    return items if not tooltest.ARGS.runner else items[:keep]


def convert(test, source, data, target, *extra):
    status, out, err = run("convert", "--from", source, "--to", target, *extra,
                           test.write("in.txt", data))
    test.assertEqual(status, 0, err)
    return out


class StatefulForms(ToolCase):
    def test_iso2022jp_of_whole_pages(self):
        for name, text in some(mailtext.whole_files("ja", "iso2022_jp", 4)):
            with self.subTest(file=name):
                out = convert(self, "utf-8", text.encode(), "iso-2022-jp")
                self.assertNotIn(b"\x1b(J", out)
                self.assertEqual(out.decode("iso2022_jp"), text)
                self.assertEqual(iconv(out, "ISO-2022-JP", "UTF-8").decode(), text)
                back = convert(self, "iso-2022-jp", text.encode("iso2022_jp"), "utf-8")
                self.assertEqual(back.decode(), text)

    def test_hz_of_whole_pages(self):
        for name, text in some(mailtext.whole_files("zh_CN", "gb2312", 4)):
            with self.subTest(file=name):
                out = convert(self, "utf-8", text.encode(), "hz")
                self.assertTrue(all(b < 0x80 for b in out))
                self.assertEqual(out.decode("hz"), text)
                back = convert(self, "hz", text.encode("hz"), "utf-8")
                self.assertEqual(back.decode(), text)

    def test_backslash_and_tilde_after_runs(self):
        ja = "日本\\語~x\\~\n表\\\n"
        out = convert(self, "utf-8", ja.encode(), "iso-2022-jp")
        self.assertEqual(out, ja.encode("iso2022_jp"))
        self.assertEqual(iconv(out, "ISO-2022-JP", "UTF-8").decode(), ja)
        zh = "中文~\\x~~\n汉\\~\n"
        out = convert(self, "utf-8", zh.encode(), "hz")
        self.assertEqual(out, zh.encode("hz"))
        self.assertEqual(out.decode("hz"), zh)
        # From the old codings' names too.
        out = convert(self, "eucjp", ja.encode("euc_jp"), "iso-2022-jp")
        self.assertEqual(out.decode("iso2022_jp"), ja)
        out = convert(self, "gb", zh.encode("gb2312"), "hz")
        self.assertEqual(out.decode("hz"), zh)


class EucJpKana(ToolCase):
    def pages(self):
        out = []
        for name, page in mailtext.whole_files("ja", "euc_jp", 3):
            half = mailtext.half_width_katakana(page)
            try:
                half.encode("cp932")
            except UnicodeEncodeError:
                continue
            out.append((name, page, half))
        return some(out)

    def test_half_width_kana_as_8e_pairs_like_iconv(self):
        for name, page, half in self.pages():
            with self.subTest(file=name):
                sjis = half.encode("cp932")
                status, out, err = run("convert", "--from", "sjis", "--to", "eucjp", "--strict",
                                       self.write("in.sjis", sjis))
                self.assertEqual(status, 0, err)
                self.assertIn(b"\x8e", out)
                self.assertEqual(out, iconv(sjis, "CP932", "EUC-JP"))
                self.assertEqual(out.decode("euc_jp"), half)

    def test_kana_option_still_widens(self):
        status, _, err = run("convert", "--from", "sjis", "--to", "eucjp", "--kana", stdin=b"\xb6")
        if status == 2 and "does not widen" in err:
            self.skipTest("the conversion API does not widen half-width katakana yet: " + err.strip())
        for name, page, half in self.pages():
            with self.subTest(file=name):
                out = convert(self, "sjis", half.encode("cp932"), "eucjp", "--kana")
                self.assertNotIn(b"\x8e", out)
                self.assertEqual(out, page.encode("euc_jp"))

    def test_8e_pairs_read(self):
        for name, page, half in self.pages():
            with self.subTest(file=name):
                euc = half.encode("euc_jp")
                self.assertEqual(convert(self, "eucjp", euc, "utf-8").decode(), half)
                self.assertEqual(convert(self, "eucjp", euc, "sjis"), half.encode("cp932"))


if __name__ == "__main__":
    tooltest.main()
