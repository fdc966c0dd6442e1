"""qzdbcs convert options shared by every pair: --strict, --kana, --progress,
and '-' for standard input and output."""
import unittest

import tooltest
from tooltest import ToolCase, run


class ConvertOptions(ToolCase):
    def test_strict_reports_substitutions_with_status_1(self):
        text = "한글abc".encode("utf-8")
        status, out, err = run("convert", "--from", "utf-8", "--to", "gb", "--strict", "-", stdin=text)
        self.assertEqual(status, 1)
        self.assertEqual(out, b"")
        self.assertIn("standard input:1:1: byte offset 0: U+D55C", err)
        status, out, err = run("convert", "--from", "utf-8", "--to", "gb", "-", stdin=text)
        self.assertEqual(status, 0)
        self.assertEqual(out, b"??abc")
        self.assertIn("standard input: 2 sequences replaced", err)

    def test_kana_widens_half_width_katakana(self):
        # Half-width ka + voiced mark folds into full-width ga.
        status, out, err = run("convert", "--from", "sjis", "--to", "eucjp", "--kana", "-",
                               stdin="ｶﾞｷ".encode("shift_jis"))
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "ガキ".encode("euc_jp"))

    def test_kana_is_refused_where_it_cannot_apply(self):
        # Text that holds no half-width katakana: a usage error.
        status, _, err = run("convert", "--from", "gb", "--to", "big5", "--kana", "-", stdin=b"a")
        self.assertEqual(status, 2)
        self.assertIn("--kana", err)
        # Not silently ignored: widened, or refused with a reason.
        status, out, err = run("convert", "--from", "sjis", "--to", "eucjp", "--kana", "-",
                               stdin="ｶﾞｷ".encode("shift_jis"))
        self.assertTrue((status, out) == (0, "ガキ".encode("euc_jp")) or
                        (status == 2 and "--kana" in err), (status, out, err))

    def test_progress_is_silent_when_stderr_is_not_a_terminal(self):
        status, out, err = run("convert", "--from", "gb", "--to", "utf-8", "--progress", "-",
                               stdin="中文".encode("gb2312"))
        self.assertEqual(status, 0)
        self.assertEqual(out, "中文".encode("utf-8"))
        self.assertEqual(err, "")

    def test_unknown_coding(self):
        status, _, err = run("convert", "--from", "gb", "--to", "latin9", "-", stdin=b"a")
        self.assertEqual(status, 2)
        self.assertIn("unknown coding 'latin9'", err)


if __name__ == "__main__":
    tooltest.main()
