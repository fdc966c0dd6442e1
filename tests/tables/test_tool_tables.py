"""qzdbcs over a table directory ($QZCONV_TABLES) whose file is random
bytes, zeros, cut short, another table, a directory or a FIFO: exit 2 with
a message that names the file, nothing written; the good tables convert."""
import os
import shutil
import sys
import tempfile
import unittest

import tooltest

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
TEXT = "朱镕基和王喆，堃\n".encode("gbk")


class DamagedTables(tooltest.ToolCase):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="qz-tool-tables-")
        for name in os.listdir(DATA):
            if name.endswith(".TAB"):
                shutil.copy(os.path.join(DATA, name), self.dir)
        self.table = os.path.join(self.dir, "QZCVGBK.TAB")
        # Until the tool converts through the conversion API it has no GBK.
        status, _, err = tooltest.run("convert", "--from", "gbk", "--to", "utf-8", stdin=b"a")
        if status != 0 and "no conversion" in err:
            self.skipTest("the tool does not convert GBK yet")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)
        super().tearDown()

    def convert(self):
        return tooltest.run("convert", "--from", "gbk", "--to", "utf-8", stdin=TEXT,
                            env={"QZCONV_TABLES": self.dir})

    def test_good_tables_convert(self):
        status, out, err = self.convert()
        self.assertEqual(status, 0, err)
        self.assertEqual(out, TEXT.decode("gbk").encode("utf-8"))

    def check_refused(self, says):
        status, out, err = self.convert()
        self.assertEqual(status, 2, err)
        self.assertEqual(out, b"")
        self.assertIn(self.table, err)
        self.assertIn(says, err)

    def test_random_bytes(self):
        size = os.path.getsize(self.table)
        with open(self.table, "wb") as f:
            f.write(os.urandom(size))
        self.check_refused("refused")

    def test_zeros(self):
        size = os.path.getsize(self.table)
        with open(self.table, "wb") as f:
            f.write(bytes(size))
        self.check_refused("refused")

    def test_cut_short(self):
        os.truncate(self.table, os.path.getsize(self.table) // 2)
        self.check_refused("refused")

    def test_another_table(self):
        shutil.copy(os.path.join(self.dir, "QZCVGB.TAB"), self.table)
        self.check_refused("another table")

    def test_directory(self):
        os.remove(self.table)
        os.mkdir(self.table)
        self.check_refused("not a regular file")

    def test_fifo(self):
        os.remove(self.table)
        os.mkfifo(self.table)
        self.check_refused("not a regular file")


if __name__ == "__main__":
    unittest.main(argv=tooltest.parse_args())
