"""Every subcommand that writes exits 2 with a message when its output
cannot be written (standard output on /dev/full)."""
import os
import unittest

import tooltest
from tooltest import ToolCase, run_to

GB = "中文 text\n".encode("gb2312")

# Each subcommand with arguments that make it write something.
WRITERS = [
    ("scan", ["scan", "-c", "gb", "-"], GB),
    ("convert", ["convert", "--from", "gb", "--to", "utf-8", "-"], GB),
    ("detect", ["detect", "-"], GB),
    ("detect --lines", ["detect", "--lines", "-"], GB),
    ("decode", ["decode", "-c", "gb", "-"], b"~{VPND~}\n"),
    ("encode", ["encode", "-c", "gb", "-"], GB),
    ("number", ["number", "-c", "gb", "--raw", "123"], None),
    ("date", ["date", "-c", "gb", "--raw", "2004", "12", "9"], None),
    ("time", ["time", "-c", "big5", "--raw", "9", "5"], None),
    ("index", ["index", "-c", "gb", "0xD7", "0xF9"], None),
    ("cell", ["cell", "-c", "gb", "3754"], None),
    ("font-index", ["font-index", "-c", "sjis", "-f", "eucjp", "0x88", "0x9F"], None),
    ("convert -l", ["convert", "-l"], None),
    ("--help", ["--help"], None),
    ("--help-all", ["--help-all"], None),
    ("convert --help", ["convert", "--help"], None),
    ("--version", ["--version"], None),
]


@unittest.skipUnless(os.path.exists("/dev/full"), "needs /dev/full")
class WriteErrors(ToolCase):
    def test_standard_output_full(self):
        for name, args, stdin in WRITERS:
            with self.subTest(name):
                status, err = run_to("/dev/full", *args, stdin=stdin)
                self.assertEqual(status, 2, err)
                self.assertRegex(err, r"qzdbcs: .*(writ|standard output)")

    def test_output_file_full(self):
        # -o onto a device that takes nothing: written directly, so the
        # error is met and reported, and /dev/full stays a device.
        for args, stdin in ((["convert", "--from", "gb", "--to", "utf-8", "-"], GB),
                            (["decode", "-c", "gb", "-"], b"~{VPND~}\n"),
                            (["encode", "-c", "gb", "-"], GB)):
            with self.subTest(args[0]):
                status, out, err = tooltest.run(*args, "-o", "/dev/full", stdin=stdin)
                self.assertEqual(status, 2, err)
                self.assertIn("/dev/full", err)
        self.assertTrue(os.path.exists("/dev/full") and not os.path.isfile("/dev/full"))

    def test_large_output_full(self):
        # More than a stdio buffer: the error is met while writing, not at exit.
        big = GB * 20000
        status, err = run_to("/dev/full", "convert", "--from", "gb", "--to", "utf-8", "-", stdin=big)
        self.assertEqual(status, 2, err)
        self.assertIn("standard output", err)


if __name__ == "__main__":
    tooltest.main()
