"""The conversion tables are found beside the library the tool was loaded
with (share/qzdbcs32 next to its lib directory), however the loader found
the library: through a relative LD_LIBRARY_PATH entry too, and never in
the program's own tree instead."""
import os
import shutil
import subprocess

import tooltest
from tooltest import ToolCase

TEXT = "中文 text\n"


class TablesBesideTheLibrary(ToolCase):
    def setUp(self):
        super().setUp()
        if tooltest.ARGS.runner:
            self.skipTest("the loader's search of POSIX systems")
        # The libraries in prefix/lib, the tool alone in elsewhere/bin.
        self.prefix = os.path.join(self.tmp, "prefix")
        lib_dir = os.path.join(self.prefix, "lib")
        self.share = os.path.join(self.prefix, "share", "qzdbcs32")
        tool_dir = os.path.join(self.tmp, "elsewhere", "bin")
        for d in (lib_dir, self.share, tool_dir):
            os.makedirs(d)
        self.tool = shutil.copy(tooltest.ARGS.tool, tool_dir)
        built = os.path.join(os.path.dirname(tooltest.ARGS.tool), "..")
        for name in os.listdir(os.path.join(built, "lib")):
            if name.startswith(("libqzdbcs32.so", "libqzconv.so")):
                shutil.copy(os.path.join(built, "lib", name), lib_dir)
        self.built_share = os.path.join(built, "share", "qzdbcs32")

    def convert(self, cwd, library_path):
        env = dict(os.environ, LD_LIBRARY_PATH=library_path)
        env.pop("QZCONV_TABLES", None)
        return subprocess.run([self.tool, "convert", "-f", "GBK", "-t", "UTF-8"], input=TEXT.encode("gbk"),
                              capture_output=True, env=env, cwd=cwd, timeout=60)

    def test_library_found_through_a_relative_path(self):
        shutil.copy(os.path.join(self.built_share, "QZCVGBK.TAB"), self.share)
        for cwd, path in ((self.prefix, "lib"), (os.path.join(self.prefix, "lib"), "."),
                          (os.path.join(self.tmp, "elsewhere"), "../prefix/lib")):
            with self.subTest(cwd=cwd, library_path=path):
                p = self.convert(cwd, path)
                self.assertEqual((p.returncode, p.stderr.decode()), (0, ""))
                self.assertEqual(p.stdout.decode("utf-8"), TEXT)

    def test_missing_table_named_where_the_library_is(self):
        p = self.convert(self.prefix, "lib")
        err = p.stderr.decode("utf-8", "replace")
        self.assertEqual(p.returncode, 2, err)
        self.assertIn(os.path.join(os.path.realpath(self.share), "QZCVGBK.TAB"), err)


if __name__ == "__main__":
    tooltest.main()
