"""qzdbcs scan: character counts against Python's codecs, invalid pairs,
streaming across chunk seams, and the error paths."""
import re

import tooltest
from tooltest import ToolCase, example, run

CODECS = {"gb": "gb2312", "big5": "big5", "sjis": "shift_jis", "eucjp": "euc_jp", "ks": "euc_kr"}


def counts(out):
    text = out.decode()
    get = lambda key: int(re.search(key + r": (\d+)", text).group(1))
    return get("single-byte characters"), get("double-byte characters"), get("invalid pairs")


class Scan(ToolCase):
    def test_samples_match_the_codecs(self):
        for coding, codec in CODECS.items():
            with self.subTest(coding=coding):
                with open(example(f"sample-{coding}.txt"), "rb") as f:
                    data = f.read()
                chars = data.decode(codec)
                double = sum(1 for c in chars if len(c.encode(codec)) == 2)
                status, out, _ = run("scan", "--coding", coding, example(f"sample-{coding}.txt"))
                self.assertEqual(status, 0)
                self.assertEqual(counts(out), (len(chars) - double, double, 0))

    def test_invalid_pairs_and_offsets(self):
        # GB: a lead byte before ASCII (the pair is stepped over whole), a
        # good hanzi, a lead at the very end.
        path = self.write("bad.txt", b"ab\xb0\x41cd\xb0\xa1\xb0")
        status, out, _ = run("scan", "--coding", "gb", path)
        self.assertEqual(status, 1)
        self.assertEqual(counts(out), (4, 1, 2))
        self.assertIn(b"first invalid at byte offsets: 2 8", out)

    def test_characters_across_chunk_seams(self):
        # 64 KiB chunks: put double-byte characters on every alignment.
        for shift in (0, 1):
            data = b"a" * shift + "漢字".encode("big5") * 70000
            path = self.write(f"big{shift}.txt", data)
            status, out, _ = run("scan", "--coding", "big5", path)
            self.assertEqual(status, 0)
            self.assertEqual(counts(out), (shift, 140000, 0))

    def test_standard_input(self):
        status, out, _ = run("scan", "--coding", "sjis", "-", stdin="日本".encode("shift_jis"))
        self.assertEqual(status, 0)
        self.assertEqual(counts(out), (0, 2, 0))

    def test_errors(self):
        status, _, err = run("scan", "--coding", "gb", self.tmp + "/missing.txt")
        self.assertEqual(status, 2)
        self.assertIn("missing.txt", err)
        status, _, err = run("scan", "--coding", "latin1", example("sample-gb.txt"))
        self.assertEqual(status, 2)
        status, out, _ = run("scan", "--help")
        self.assertEqual(status, 0)
        self.assertIn(b"--coding", out)


if __name__ == "__main__":
    tooltest.main()
