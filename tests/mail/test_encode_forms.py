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
