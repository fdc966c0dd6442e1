"""qzdbcs convert between each double-byte coding (by the tool's first
names) and UTF-8 / UTF-16LE, against Python's codecs: the samples both
ways, streaming across the chunk seams (double-byte characters, UTF-8
sequences and UTF-16 units cut on every alignment), a large file, -o FILE,
the extension characters of GBK and CP949, substitutes and the exit
statuses.

The first names stand for the codings real files are in: gb is GBK, ks
CP949 (Unified Hangul Code); big5, sjis and eucjp are Big5, Shift_JIS and
EUC-JP. A character without a code in the coding comes out as "?", each
one located and counted on stderr.
"""
import os

import tooltest
from tooltest import ToolCase, example, run

CODECS = {"gb": "gbk", "big5": "big5", "sjis": "shift_jis", "eucjp": "euc_jp", "ks": "cp949"}
FORMS = {"utf-8": "utf-8", "utf-16le": "utf-16-le"}


def wine():
    return bool(tooltest.ARGS.runner)


def sample(coding):
    with open(example(f"sample-{coding}.txt"), "rb") as f:
        return f.read()


class ConvertUnicode(ToolCase):
    def convert(self, src, dst, data, *extra):
        path = self.write("in.txt", data)
        return run("convert", "--from", src, "--to", dst, path, *extra)

    def test_samples_to_and_from_unicode(self):
        # Natively every coding both ways in both forms; under an emulator
        # one coding per form and direction (each run costs seconds).
        cases = [(c, f) for c in CODECS for f in FORMS]
        if wine():
            cases = [("gb", "utf-8"), ("sjis", "utf-16le")]
        for coding, form in cases:
            codec = CODECS[coding]
            data = sample(coding)
            text = data.decode(codec)
            with self.subTest(coding=coding, form=form, way="to"):
                status, out, err = self.convert(coding, form, data)
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out.decode(FORMS[form]), text)
            with self.subTest(coding=coding, form=form, way="from"):
                status, out, err = self.convert(form, coding, text.encode(FORMS[form]))
                self.assertEqual((status, err), (0, ""))
                self.assertEqual(out, data)

    def test_bundled_utf8_texts(self):
        if wine():
            self.skipTest("covered natively")
        for name, coding in (("zh-hans", "gb"), ("zh-hant", "big5"), ("ja", "sjis"),
                             ("ja", "eucjp"), ("ko", "ks")):
            with open(example(os.path.join("utf8", f"{name}.txt")), "rb") as f:
                data = f.read()
            text = data.decode("utf-8")
            want = text.encode(CODECS[coding], "replace")
            with self.subTest(name=name, coding=coding):
                status, out, _ = run("convert", "--from", "utf-8", "--to", coding,
                                     example(os.path.join("utf8", f"{name}.txt")))
                self.assertEqual(status, 0)
                self.assertEqual(out, want)
                # And back, where the characters lie in the tables' cells.
                status, back, _ = self.convert(coding, "utf-8", out)
                self.assertEqual(status, 0)
                self.assertEqual(back.decode("utf-8"), want.decode(CODECS[coding]))

    def test_seams_of_the_chunks(self):
        # 64 KiB chunks: a double-byte character, a UTF-8 sequence of two,
        # three and four bytes and a UTF-16 unit cut on every alignment.
        text_cases = [("big5", "utf-8", "漢字"), ("gb", "utf-8", "中文"), ("sjis", "utf-16le", "日本")]
        if wine():
            text_cases = text_cases[:1]
        for coding, form, chars in text_cases:
            codec = CODECS[coding]
            for shift in (0, 1, 2):
                text = "a" * shift + chars * 40000 + "z"
                with self.subTest(coding=coding, form=form, shift=shift, way="to"):
                    status, out, _ = self.convert(coding, form, text.encode(codec))
                    self.assertEqual(status, 0)
                    self.assertEqual(out.decode(FORMS[form]), text)
                with self.subTest(coding=coding, form=form, shift=shift, way="from"):
                    status, out, _ = self.convert(form, coding, text.encode(FORMS[form]))
                    self.assertEqual(status, 0)
                    self.assertEqual(out, text.encode(codec))
                if wine():
                    break
        if wine():
            return
        # UTF-8 of two (é: no code in CP949), three and four bytes (no code:
        # one "?" for the character) across the seams.
        for shift in range(4):
            text = "a" * shift + "é한😀" * 30000
            status, out, err = self.convert("utf-8", "ks", text.encode("utf-8"))
            self.assertEqual(status, 0)
            self.assertEqual(out, text.encode("cp949", "replace"))
            self.assertIn(": 60000 sequences replaced", err)

    def test_large_file(self):
        # Some megabytes of Japanese text through a file and -o.
        text = sample("sjis").decode("cp932") * (1 if wine() else 12000)
        src = self.write("big.txt", text.encode("cp932"))
        out_path = os.path.join(self.tmp, "big.utf8")
        status, out, err = run("convert", "--from", "sjis", "--to", "utf-8", src, "-o", out_path)
        self.assertEqual((status, out, err), (0, b"", ""))
        with open(out_path, "rb") as f:
            self.assertEqual(f.read().decode("utf-8"), text)
        if wine():
            return
        back = os.path.join(self.tmp, "back.euc")
        status, _, _ = run("convert", "--from", "utf-8", "--to", "eucjp", out_path, "-o", back)
        self.assertEqual(status, 0)
        with open(back, "rb") as f:
            self.assertEqual(f.read(), text.encode("euc_jp"))

    def test_standard_input_and_output(self):
        status, out, _ = run("convert", "--from", "utf-8", "--to", "gb", "-",
                             stdin="简体中文".encode("utf-8"))
        self.assertEqual((status, out), (0, "简体中文".encode("gb2312")))

    def test_extension_characters_and_substitutes(self):
        # A GBK extension code and a UHC syllable outside KS X 1001, both
        # ways.
        for coding, char in (("gb", "丂"), ("ks", "갂")):
            code = char.encode(CODECS[coding])
            with self.subTest(coding=coding):
                status, out, _ = self.convert(coding, "utf-8", b"x" + code + b"y")
                self.assertEqual((status, out.decode("utf-8")), (0, "x" + char + "y"))
                status, out, _ = self.convert("utf-8", coding, char.encode("utf-8"))
                self.assertEqual((status, out), (0, code))
        # No code in the coding: "?", located and counted on stderr.
        status, out, err = self.convert("utf-8", "big5", "한글".encode("utf-8"))
        self.assertEqual((status, out), (0, b"??"))
        self.assertIn("2 sequences replaced (2 unmappable)", err)
        self.assertRegex(err, r"in\.txt:1:4: byte offset 3: U\+AE00")
        # A lead byte at the very end and invalid UTF-8 are substituted.
        status, out, _ = self.convert("gb", "utf-8", b"ab\xb0")
        self.assertEqual((status, out.decode("utf-8")), (0, "ab\ufffd"))
        status, out, _ = self.convert("utf-8", "gb", b"a\xffb")
        self.assertEqual((status, out), (0, b"a?b"))

    def test_exit_statuses(self):
        missing = os.path.join(self.tmp, "missing.txt")
        status, _, err = run("convert", "--from", "gb", "--to", "utf-8", missing)
        self.assertEqual(status, 2)
        self.assertIn("missing.txt", err)
        if wine():
            return
        # An unwritable -o leaves nothing behind; an unknown pair or coding
        # is a usage error.
        target = os.path.join(self.tmp, "no-such-dir", "out.txt")
        status, _, _ = run("convert", "--from", "gb", "--to", "utf-8", example("sample-gb.txt"),
                           "-o", target)
        self.assertEqual(status, 2)
        self.assertFalse(os.path.exists(target))
        kept = self.write("kept.txt", b"old")
        status, _, _ = run("convert", "--from", "gb", "--to", "utf-8", missing, "-o", kept)
        self.assertEqual(status, 2)
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), b"old")
        for args in (("--from", "utf-8", "--to", "utf-32"), ("--from", "latin9", "--to", "utf-8"),
                     ("--from", "gb",)):
            with self.subTest(args=args):
                status, _, _ = run("convert", *args, example("sample-gb.txt"))
                self.assertEqual(status, 2)


if __name__ == "__main__":
    tooltest.main()
