"""qzdbcs convert -f auto: each input converted from the coding the ranked
detector names, said on standard error; files of different codings in one
run; standard input longer than what it is judged by."""
import os
import re

import tooltest
from tooltest import ToolCase, run

HERE = os.path.dirname(os.path.abspath(__file__))


def sample(source):
    with open(os.path.join(HERE, "..", "detect", "samples", source + ".txt"), encoding="utf-8") as f:
        return f.read()


# Python codec of the text, the name -f auto must report.
CASES = [
    ("zh_hans", "gb2312", "GB2312"),
    ("zh_hans", "hz", "HZ"),
    ("zh_hant", "big5", "BIG5"),
    ("ja", "shift_jis", "SHIFT_JIS"),
    ("ja", "euc_jp", "EUC-JP"),
    ("ja", "iso2022_jp", "ISO-2022-JP"),
    ("ja", "utf-16-le", "UTF-16LE"),
]


class ConvertAuto(ToolCase):
    def test_each_coding(self):
        for source, codec, name in CASES:
            with self.subTest(codec=codec):
                text = sample(source)
                path = self.write(codec + ".txt", text.encode(codec))
                status, out, err = run("convert", "-f", "auto", "-t", "utf-8", path)
                self.assertEqual(status, 0, err)
                self.assertEqual(out.decode("utf-8"), text)
                self.assertRegex(err, r"^qzdbcs: %s: detected %s \(confidence \d\.\d{3}\)\r?\n$"
                                 % (re.escape(path), re.escape(name)))

    def test_files_of_different_codings_in_one_run(self):
        gb = self.write("gb.txt", sample("zh_hans").encode("gb2312"))
        sjis = self.write("sjis.txt", sample("ja").encode("shift_jis"))
        status, out, err = run("convert", "-f", "AUTO", "-t", "utf-8", gb, sjis, gb)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.decode("utf-8"), sample("zh_hans") + sample("ja") + sample("zh_hans"))
        self.assertEqual(re.findall(r"detected (\S+)", err), ["GB2312", "SHIFT_JIS", "GB2312"])

    def test_standard_input_longer_than_its_judged_start(self):
        text = sample("zh_hant") * (3 * (1 << 20) // len(sample("zh_hant").encode("big5")) + 1)
        status, out, err = run("convert", "-f", "auto", "-t", "utf-8", stdin=text.encode("big5"))
        self.assertEqual(status, 0, err)
        self.assertEqual(out.decode("utf-8"), text)
        self.assertIn("standard input: detected BIG5", err)

    def test_empty_input(self):
        status, out, err = run("convert", "-f", "auto", "-t", "utf-8", stdin=b"")
        self.assertEqual((status, out), (0, b""))
        self.assertIn("detected ASCII", err)


if __name__ == "__main__":
    tooltest.main()
