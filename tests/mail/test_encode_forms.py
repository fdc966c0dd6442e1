"""qzdbcs encode writes what other programs read back: ISO-2022-JP runs
ended with ESC ( B and HZ soft breaks with the text's own line end, checked
with Python's iso2022_jp and hz codecs and iconv on whole real man pages;
--classic keeps the library encoder's own form."""
import subprocess

import mailtext
import tooltest
from tooltest import ToolCase, run

JAPANESE = {"eucjp": "euc_jp", "sjis": "shift_jis"}


def iconv(data, from_code, to_code="UTF-8"):
    p = subprocess.run(["iconv", "-f", from_code, "-t", to_code], input=data, capture_output=True)
    if p.returncode != 0:
        raise AssertionError(f"iconv -f {from_code}: {p.stderr.decode(errors='replace')}")
    return p.stdout


def some(items, keep=1):
    """Everything natively; the first under an emulator, where each run costs seconds."""
    items = list(items)
    return items if not tooltest.ARGS.runner else items[:keep]


class Iso2022jp(ToolCase):
    def test_whole_man_pages_read_back(self):
        for name, text in some(mailtext.whole_files("ja", "euc_jp", 4)):
            for coding, codec in some(JAPANESE.items()):
                for fold in some(([], ["--fold"])):
                    with self.subTest(file=name, coding=coding, fold=fold):
                        path = self.write("in.txt", text.encode(codec))
                        status, out, err = run("encode", "-c", coding, *fold, path)
                        self.assertEqual(status, 0, err)
                        self.assertNotIn(b"\x1b(J", out)
                        self.assertNotIn(b"\r", out)
                        by_python = out.decode("iso2022_jp")
                        by_iconv = iconv(out, "ISO-2022-JP").decode("utf-8")
                        if fold:  # folding only adds line ends
                            self.assertEqual(by_python.replace("\n", ""), text.replace("\n", ""))
                        else:
                            self.assertEqual(by_python, text)
                        self.assertEqual(by_iconv, by_python)

    def test_backslash_and_tilde_after_a_run(self):
        text = "日本\\語~x\\~\n表\\\n"
        for coding, codec in some(JAPANESE.items()):
            with self.subTest(coding=coding):
                path = self.write("in.txt", text.encode(codec))
                status, out, err = run("encode", "-c", coding, path)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, b"\x1b$BF|K\\\x1b(B\\\x1b$B8l\x1b(B~x\\~\n"
                                      b"\x1b$BI=\x1b(B\\\n")
                self.assertEqual(out.decode("iso2022_jp"), text)
                self.assertEqual(iconv(out, "ISO-2022-JP").decode("utf-8"), text)

    def test_classic_form(self):
        path = self.write("in.txt", "日本\\\n".encode("euc_jp"))
        status, out, err = run("encode", "-c", "eucjp", "--classic", path)
        self.assertEqual((status, out), (0, b"\x1b$BF|K\\\x1b(J\\\n"), err)

    def test_text_bytes_kept_where_the_encoder_is_not_given_them(self):
        # CR and ESC in the text are copied as they are; a lead byte before
        # one of them has no trail and is reported.
        path = self.write("in.txt", "日\r本\x1b(J\n".encode("euc_jp"))
        status, out, err = run("encode", "-c", "eucjp", path)
        self.assertEqual((status, out), (0, b"\x1b$BF|\x1b(B\r\x1b$BK\\\x1b(B\x1b(J\n"), err)
        path = self.write("in.txt", b"a\xc6\rb\n")
        status, out, err = run("encode", "-c", "eucjp", path)
        self.assertEqual((status, out), (1, b"a?\rb\n"))
        self.assertIn("byte offset 1", err)


def iconv_to(data, to_code, from_code="UTF-8"):
    """data converted by iconv, characters it cannot write dropped (-c)."""
    p = subprocess.run(["iconv", "-c", "-f", from_code, "-t", to_code], input=data, capture_output=True)
    return p.stdout


def located(err):
    """The (line, column, byte offset) of each located report."""
    import re
    return [tuple(int(x) for x in m) for m in re.findall(r":(\d+):(\d+): byte offset (\d+): ", err)]


def carried(text):
    """The text as ISO-2022-JP carries it: a character Python's iso2022_jp
    cannot write becomes '?'."""
    def one(c):
        try:
            c.encode("iso2022_jp")
            return c
        except UnicodeEncodeError:
            return "?"
    return "".join(one(c) for c in text)


class EucJpBeyondIso2022jp(ToolCase):
    """EUC-JP's half-width katakana (8E pairs), JIS X 0212 (8F triples) and
    bytes that are not EUC-JP have no ISO-2022-JP form: each is located,
    written as '?' (--kana: katakana widened), exit 1, the rest untouched."""

    CASES = [
        # (name, options, input, output, exit status, [(line, column, offset)], words in the report)
        ("JIS X 0212", [], b"Torbj\x8f\xab\xd3rn \xa4\xa2\n",
         b"Torbj?rn \x1b$B$\"\x1b(B\n", 1, [(1, 6, 5)], ["JIS X 0212 character 8F AB D3", "written as '?'"]),
        ("half-width katakana", [], b"a\x8e\xb1b\n", b"a?b\n", 1, [(1, 2, 1)],
         ["half-width katakana 8E B1", "--kana"]),
        ("after a run, second line", [], b"x\n\xc6\xfc\xcb\xdc\x8e\xb1\x8e\xde\xa4\xa2\n",
         b"x\n\x1b$BF|K\\\x1b(B??\x1b$B$\"\x1b(B\n", 1, [(2, 5, 6), (2, 7, 8)], ["8E B1", "8E DE"]),
        ("CR LF text", [], b"\xa4\xa2\x8f\xa2\xb7\r\n\x8e\xb1\r\n",
         b"\x1b$B$\"\x1b(B?\r\n?\r\n", 1, [(1, 3, 2), (2, 1, 7)], ["8F A2 B7", "8E B1"]),
        ("--kana widens, sound mark folded", ["--kana"], b"a\x8e\xb6\x8e\xde\x8e\xb1\x8e\xdfb\n",
         b"a\x1b$B%,%\"!,\x1b(Bb\n", 0, [], []),
        ("--kana, JIS X 0212 still replaced", ["--kana"], b"\x8e\xb1\x8f\xb0\xa1\n",
         b"\x1b$B%\"\x1b(B?\n", 1, [(1, 3, 2)], ["JIS X 0212 character 8F B0 A1"]),
        ("bytes that are not EUC-JP", [], b"\xa4A\x80\xff\x8fA\x8e\xe0\xa1\n",
         b"?A???A?\x1b$B`!\x1b(B\n", 1, [(1, 1, 0), (1, 3, 2), (1, 4, 3), (1, 5, 4), (1, 7, 6)],
         ["invalid EUC-JP bytes A4", "invalid EUC-JP bytes 80", "invalid EUC-JP bytes FF"]),
        ("lead byte before CR and ESC", [], b"\xa4\r\xa4\x1b(B\n", b"?\r?\x1b(B\n", 1,
         [(1, 1, 0), (1, 3, 2)], ["invalid EUC-JP bytes A4"]),
        ("cut at the end", [], b"\xa4\xa2\x8f\xa1", b"\x1b$B$\"\x1b(B", 1, [(1, 3, 2)],
         ["ends inside a character (8F A1)", "left out"]),
        ("folded", ["--fold"], ("\u3042" * 40).encode("euc_jp") + b"\x8e\xb1" + ("\u3044" * 40).encode("euc_jp") + b"\n",
         None, 1, [(1, 81, 80)], ["8E B1"]),
        # --classic keeps the library encoder's output, but says so.
        ("--classic", ["--classic"], b"Torbj\x8f\xab\xd3rn\n", b"Torbj\x8f\x1b$B+S\x1b(Jrn\n", 1, [(1, 6, 5)],
         ["8F AB D3", "left as the library's encoder writes it"]),
        ("--classic, katakana", ["--classic"], b"a\x8e\xb1b\n", b"a\x8e\x1b$B1b\x1b(J\n", 1, [(1, 2, 1)],
         ["8E B1"]),
        ("--classic --kana", ["--classic", "--kana"], b"a\x8e\xb1b\n", b"a\x1b$B%\"\x1b(Jb\n", 0, [], []),
        ("clean text unchanged", [], "日本語\\~ かな\n".encode("euc_jp"),
         b"\x1b$BF|K\\8l\x1b(B\\~ \x1b$B$+$J\x1b(B\n", 0, [], []),
    ]

    def test_cases(self):
        for name, options, data, expected, status, places, words in self.CASES:
            with self.subTest(case=name):
                got_status, out, err = run("encode", "-c", "eucjp", *options, self.write("in.txt", data))
                self.assertEqual(got_status, status, err)
                if expected is not None:
                    self.assertEqual(out, expected)
                self.assertEqual(located(err), places, err)
                for word in words:
                    self.assertIn(word, err)
                if places:
                    self.assertIn(f"{len(places)} sequence", err)
                # Read a byte at a time: the same output and reports.
                if not tooltest.under_emulator():
                    self.assertEqual(run("encode", "-c", "eucjp", *options, self.write("in.txt", data),
                                         env={"QZDBCS_READ_SIZE": "1"}), (got_status, out, err))
                if "--classic" in options:
                    continue
                by_python = out.decode("iso2022_jp")
                self.assertEqual(iconv(out, "ISO-2022-JP").decode("utf-8"), by_python)
                if "--fold" in options:
                    self.assertEqual(by_python.replace("\n", ""), "\u3042" * 40 + "?" + "\u3044" * 40)

    def test_first_ten_located_then_the_count(self):
        data = b"\x8e\xb1\n" * 25
        status, out, err = run("encode", "-c", "eucjp", self.write("in.txt", data))
        self.assertEqual((status, out), (1, b"?\n" * 25))
        self.assertEqual(located(err), [(n, 1, 3 * (n - 1)) for n in range(1, 11)])
        self.assertIn("25 sequences replaced (25 half-width katakana)", err)

    def test_kana_only_for_japanese(self):
        status, _, err = run("encode", "-c", "gb", "--kana", self.write("in.txt", b"a\n"))
        self.assertEqual(status, 2, err)
        self.assertIn("--kana", err)

    def test_whole_man_pages_made_by_iconv(self):
        # The man pages as iconv writes them in EUC-JP, JIS X 0212 included
        # (Torbjörn's ö is 8F AB D3), and with their katakana half-width.
        pages = [(name, text) for name, text in mailtext.whole_files("ja", "euc_jp", 400)
                 if b"\x8f" in iconv_to(text.encode("utf-8"), "EUC-JP")][:2]
        self.assertTrue(pages)
        pages = some(pages)
        joined = "".join(text for _, text in pages)
        kana = mailtext.half_width_katakana(joined)
        for label, text, options in some((("JIS X 0212", joined, []), ("half-width", kana, []),
                                         # (only what Shift-JIS has too, to compare)
                                         ("half-width --kana", mailtext.half_width_katakana(carried(joined)),
                                          ["--kana"]),
                                         ("folded", joined, ["--fold"])), 2):
            with self.subTest(text=label, pages=len(pages)):
                data = iconv_to(text.encode("utf-8"), "EUC-JP")
                written = iconv(data, "EUC-JP").decode("utf-8")  # what iconv kept of the text
                status, out, err = run("encode", "-c", "eucjp", *options, self.write("in.txt", data))
                by_python = out.decode("iso2022_jp")
                self.assertEqual(iconv(out, "ISO-2022-JP").decode("utf-8"), by_python)
                if options == ["--kana"]:
                    # As the encoder widens Shift-JIS half-width katakana.
                    sjis = iconv_to(text.encode("utf-8"), "CP932")
                    _, from_sjis, _ = run("encode", "-c", "sjis", self.write("in.sjis", sjis))
                    self.assertEqual(out, from_sjis)
                    self.assertEqual(status, 0, err)
                    self.assertIn(b"\x8e", data)
                    continue
                expected = carried(written)
                if options == ["--fold"]:
                    self.assertEqual(by_python.replace("\n", ""), expected.replace("\n", ""))
                else:
                    self.assertEqual(by_python, expected)
                replaced = sum(1 for a, b in zip(written, expected) if a != b)
                self.assertEqual(status, 1 if replaced else 0, err)
                if replaced:
                    self.assertIn(f"{replaced} sequence", err)
                for line, column, offset in located(err):
                    self.assertIn(data[offset], (0x8E, 0x8F))
                    self.assertEqual(data.count(b"\n", 0, offset) + 1, line)
                    self.assertEqual(offset - (data.rfind(b"\n", 0, offset) + 1) + 1, column)


class Hz(ToolCase):
    def test_whole_man_pages_read_back(self):
        for name, page in some(mailtext.whole_files("zh_CN", "gb2312", 4)):
            # The page, and its paragraphs as long lines that get soft breaks.
            for text in some((page, page.replace(".\n", "\n").replace("\n", " ") + "\n")):
                for fold in some(([], ["--fold"])):
                    with self.subTest(file=name, fold=fold, lines=text.count("\n")):
                        path = self.write("in.txt", text.encode("gb2312"))
                        status, out, err = run("encode", "-c", "gb", *fold, path)
                        self.assertEqual(status, 0, err)
                        self.assertNotIn(b"\r", out)
                        if text.count("\n") == 1:
                            self.assertIn(b"~\n", out)
                        self.assertEqual(out.decode("hz"), text)

    def test_tilde_and_backslash_after_a_run(self):
        text = "中文~\\x~~\n" + "汉字" * 40 + "~\n"
        path = self.write("in.txt", text.encode("gb2312"))
        status, out, err = run("encode", "-c", "gb", path)
        self.assertEqual(status, 0, err)
        self.assertTrue(out.startswith(b"~{VPND~}~~\\x~~~~\n"))
        self.assertEqual(out.decode("hz"), text)

    def test_line_end_of_the_text(self):
        long_line = "汉字，" * 40
        for eol in ("\n", "\r\n"):
            with self.subTest(eol=repr(eol)):
                text = (long_line + eol) * 3
                path = self.write("in.txt", text.encode("gb2312"))
                status, out, err = run("encode", "-c", "gb", path)
                self.assertEqual(status, 0, err)
                self.assertIn(b"~}~" + eol.encode(), out)
                if eol == "\n":
                    self.assertEqual(out.decode("hz"), text)
                else:
                    self.assertNotIn(b"~}~\n", out)
                    self.assertEqual(out.replace(b"~}~\r\n", b"~}~\n").decode("hz"), text)

    def test_decode_reads_it_back(self):
        # Long lines that end in a space get a soft break right before their
        # line end ("~" LF LF), which the library's HZ decoder alone reads as
        # one break.
        for name, page in some(mailtext.whole_files("zh_CN", "gb2312", 2)):
            lines = page.splitlines()
            text = "".join(" ".join(lines[i:i + 4]) + " \n" for i in range(0, len(lines), 4))
            for eol in some(("\n", "\r\n")):
                with self.subTest(file=name, eol=repr(eol)):
                    data = text.replace("\n", eol).encode("gb2312")
                    status, hz, err = run("encode", "-c", "gb", self.write("in.txt", data))
                    self.assertEqual(status, 0, err)
                    self.assertIn(b"~" + eol.encode() + eol.encode(), hz)
                    status, back, err = run("decode", "-c", "gb", self.write("in.hz", hz))
                    self.assertEqual((status, back), (0, data), err)

    def test_classic_form(self):
        path = self.write("in.txt", ("汉字，" * 40 + "\n").encode("gb2312"))
        status, out, err = run("encode", "-c", "gb", "--classic", path)
        self.assertEqual(status, 0, err)
        self.assertIn(b"~}~\r\n", out)


if __name__ == "__main__":
    tooltest.main()
