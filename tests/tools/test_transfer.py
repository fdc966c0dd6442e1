"""qzdbcs encode / decode / font-index against Python's codecs: HZ and
ISO-2022-JP both ways, MIME encoded words made by email.header, large
inputs through the chunk loop, and the error paths."""
import email.charset
import email.header
import os
import random
import shutil
import subprocess

import tooltest
from tooltest import ToolCase, example, run

SAMPLES = {"gb": "gb2312", "eucjp": "euc_jp", "sjis": "shift_jis"}


def random_text(seed, chars, pool_codec, lines=True):
    """Random text of JIS X 0208 / GB 2312 characters, ASCII and line ends."""
    rnd = random.Random(seed)
    table = []
    for lead in range(0xB0, 0xD8):
        for trail in range(0xA1, 0xFF):
            try:
                table.append(bytes([lead, trail]).decode(pool_codec))
            except UnicodeDecodeError:
                pass
    ascii_pool = "abcdefgh ,.;:!?()~{}-0123"
    out = []
    for _ in range(chars):
        r = rnd.random()
        if lines and r < 0.01:
            out.append("\n")
        elif r < 0.6:
            out.append(rnd.choice(table))
        else:
            out.append(rnd.choice(ascii_pool))
    return "".join(out)


class Encode(ToolCase):
    def test_hz_decodes_with_pythons_codec(self):
        for fold in ([], ["--fold"]):
            with self.subTest(fold=fold):
                status, out, err = run("encode", "--coding", "gb", *fold, example("sample-gb.txt"))
                self.assertEqual(status, 0, err)
                self.assertTrue(all(b < 0x80 for b in out))
                with open(example("sample-gb.txt"), "rb") as f:
                    source = f.read().decode("gb2312")
                self.assertEqual(out.decode("hz"), source)

    def test_iso2022_decodes_with_pythons_codec(self):
        for coding in ("eucjp", "sjis"):
            for fold in ([], ["--fold"]):
                with self.subTest(coding=coding, fold=fold):
                    status, out, err = run("encode", "-c", coding, *fold, example(f"sample-{coding}.txt"))
                    self.assertEqual(status, 0, err)
                    with open(example(f"sample-{coding}.txt"), "rb") as f:
                        source = f.read().decode(SAMPLES[coding])
                    decoded = out.decode("iso2022_jp")
                    if fold:  # folds add line ends of the text's own kind
                        decoded = decoded.replace("\n", "")
                        source = source.replace("\n", "")
                    self.assertEqual(decoded, source)

    def test_large_input_round_trip(self):
        # About 3 MB: many calls of the chunk loop, characters on every seam.
        text = random_text(7, 1_200_000, "gb2312")
        path = self.write("big.gb", text.encode("gb2312"))
        for fold in ([], ["--fold"]):
            with self.subTest(fold=fold):
                status, hz, err = run("encode", "-c", "gb", *fold, path)
                self.assertEqual(status, 0, err)
                self.assertEqual(hz.decode("hz"), text)
                hz_path = self.write("big.hz", hz)
                status, back, err = run("decode", "-c", "gb", hz_path)
                self.assertEqual(status, 0, err)
                self.assertEqual(back, text.encode("gb2312"))

    def test_half_width_katakana_widened(self):
        path = self.write("kana.sjis", "ｶﾞｷﾞｱ ｱﾞ".encode("shift_jis"))
        status, out, err = run("encode", "-c", "sjis", path)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.decode("iso2022_jp"), "ガギア ア゛")

    def test_incomplete_character_at_the_end(self):
        path = self.write("cut.gb", "中文".encode("gb2312") + b"\xd6")
        status, out, err = run("encode", "-c", "gb", path)
        self.assertEqual(status, 1)
        self.assertIn("incomplete character", err)
        self.assertEqual(out.decode("hz"), "中文")


class Decode(ToolCase):
    def test_hz_from_pythons_codec(self):
        text = random_text(11, 200_000, "gb2312")
        path = self.write("in.hz", text.encode("hz"))
        for coding, codec in (("gb", "gb2312"), ("big5", None)):
            with self.subTest(coding=coding):
                status, out, err = run("decode", "-c", coding, path)
                self.assertEqual(status, 0, err)
                if codec:
                    self.assertEqual(out, text.encode(codec))
                else:
                    self.assertEqual(len(out), len(text.encode("gb2312")))
        status, out, _ = run("decode", path)  # no ESC: HZ to gb
        self.assertEqual(out, text.encode("gb2312"))

    def test_iso2022jp_from_pythons_codec(self):
        text = random_text(13, 200_000, "euc_jp").replace("~", "-")
        path = self.write("in.jis", text.encode("iso2022_jp"))
        for coding, codec in (("eucjp", "euc_jp"), ("sjis", "shift_jis")):
            with self.subTest(coding=coding):
                status, out, err = run("decode", "--coding", coding, path)
                self.assertEqual(status, 0, err)
                self.assertEqual(out, text.encode(codec))
        status, out, _ = run("decode", path)  # ESC present: eucjp
        self.assertEqual(out, text.encode("euc_jp"))

    def test_one_byte_designations_anywhere(self):
        # ESC ( B, ESC ( J and ESC ( I outside a double-byte run, at the start
        # and end of lines, twice in a row, and after a run: taken whole, as
        # Python's iso2022_jp (and iso2022_jp_ext for the katakana of ESC ( I)
        # read them.
        cases = [
            (b"x\x1b(Jabc\x1b(B\n", "iso2022_jp"),
            (b"\x1b(Bstart\x1b(B\x1b(Jmid\x1b(B\n\x1b(J\n", "iso2022_jp"),
            (b"a\x1b$B0!\x1b(Jb\x1b(B c\x1b$B4A;z\x1b(Bd\x1b(J\n", "iso2022_jp"),
            (b"\x1b(I12345\x1b(B kana \x1b$B$+$J\x1b(I6\x1b(Bz\n", "iso2022_jp_ext"),
            (b"\x1b(I1\n2\x1b(B3\n", "iso2022_jp_ext"),  # the katakana hold across the line end
        ]
        for data, codec in cases:
            text = data.decode(codec)
            for coding, out_codec in (("eucjp", "euc_jp"), ("sjis", "shift_jis")):
                with self.subTest(data=data, coding=coding):
                    status, out, err = run("decode", "-c", coding, stdin=data)
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out, text.encode(out_codec))

    def test_mime_encoded_words(self):
        b_word = email.header.Header("日本語のテキスト", "iso-2022-jp").encode()
        q_charset = email.charset.Charset("euc-jp")
        q_charset.header_encoding = email.charset.QP
        q_word = email.header.Header("かな漢字", q_charset).encode()
        self.assertIn("?q?", q_word.lower())
        path = self.write("mail.txt", f"Subject: {b_word}\nX-Note: {q_word}\n".encode("ascii"))
        status, out, err = run("decode", "--mime", "-c", "eucjp", path)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "Subject: 日本語のテキスト\nX-Note: かな漢字\n".encode("euc_jp"))

    def test_bad_options_and_files(self):
        self.assertEqual(run("decode", "-c", "latin1", example("sample-gb.txt"))[0], 2)
        status, _, err = run("decode", self.tmp + "/missing.hz")
        self.assertEqual(status, 2)
        self.assertIn("cannot open", err)
        status, _, err = run("decode", example("sample-gb.txt"), "-o", self.tmp + "/no/such/dir/out")
        self.assertEqual(status, 2)
        self.assertEqual(run("encode", example("sample-gb.txt"))[0], 2)  # --coding is required


class FontIndex(ToolCase):
    def test_cases(self):
        cases = [
            (["-c", "gb", "-f", "gb", "--first", "0xA1", "--gap", "6", "0xB0", "0xA1"], "846"),
            (["-c", "gb", "-f", "gb", "--first", "0xA1", "--gap", "6", "0xA9", "0xFE"], "845"),
            (["-c", "gb", "-f", "gb", "--first", "0xB0", "--gap", "6", "0xB0", "0xA1"], "0"),
            (["-c", "sjis", "-f", "eucjp", "--first", "0xB0", "0x88", "0x9F"], "0"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                status, out, err = run("font-index", *args)
                self.assertEqual(status, 0, err)
                self.assertEqual(out.decode().strip(), expected)

    def test_missing_table(self):
        # GB with a Big5 font (and back) needs QZB2G.TAB: without it the tool
        # says so and prints no cell. The tool and its libraries are copied
        # where no table lies, the root and settings directories empty,
        # nothing on the path.
        if tooltest.ARGS.runner:
            self.skipTest("the tool's own directory holds the table under Wine")
        tool_dir, lib_dir, empty = (os.path.join(self.tmp, d) for d in ("bin", "lib", "empty"))
        for d in (tool_dir, lib_dir, empty):
            os.makedirs(d)
        tool = shutil.copy(tooltest.ARGS.tool, tool_dir)
        built_lib = os.path.join(os.path.dirname(tooltest.ARGS.tool), "..", "lib")
        for name in os.listdir(built_lib):
            if name.startswith(("libqzdbcs32.so", "libqzconv.so")):
                shutil.copy(os.path.join(built_lib, name), lib_dir)
        env = dict(os.environ, QZDBCS32_ROOT=empty, QZDBCS32_SETTINGS_DIR=empty,
                   LD_LIBRARY_PATH=lib_dir, PATH=empty)
        for coding, font in (("gb", "big5"), ("big5", "gb")):
            with self.subTest(coding=coding, font=font):
                p = subprocess.run([tool, "font-index", "-c", coding, "-f", font, "0xB0", "0xA1"],
                                   capture_output=True, env=env, cwd=empty, timeout=60)
                err = p.stderr.decode("utf-8", "replace")
                self.assertEqual(p.returncode, 2, err)
                self.assertEqual(p.stdout, b"")
                self.assertIn("QZB2G.TAB", err)
        # A pair that needs no table still answers.
        p = subprocess.run([tool, "font-index", "-c", "gb", "-f", "gb", "--first", "0xA1", "--gap", "6",
                            "0xB0", "0xA1"], capture_output=True, env=env, cwd=empty, timeout=60)
        self.assertEqual((p.returncode, p.stdout.strip()), (0, b"846"))

    def test_bad_numbers(self):
        status, _, err = run("font-index", "-c", "gb", "-f", "big5", "0xZZ", "0xA1")
        self.assertEqual(status, 2)
        self.assertIn("not a 32-bit number", err)
        self.assertEqual(run("font-index", "-c", "gb", "0xB0", "0xA1")[0], 2)  # --font-coding missing


if __name__ == "__main__":
    tooltest.main()
