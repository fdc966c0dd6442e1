"""qzdbcs convert between GB 2312 and Big5: the samples and large files
against a whole-buffer reference worked out here from the table file,
streaming across chunk seams with the neighbour context, -o written whole,
standard input and output, the missing-table message and bad options."""
import os
import shutil
import struct
import subprocess

import tooltest
from tooltest import ToolCase, example, run

CHUNK = 64 * 1024
SUB_BIG5, SUB_GB = 0xA1BC, 0xA1F5


def table_path():
    return os.path.join(tooltest.ARGS.examples, "..", "data", "QZB2G.TAB")


class Table:
    """QZB2G.TAB read as the library reads it, and the two conversions of a
    whole buffer (with the terminating zero after it) done over it."""

    def __init__(self, path):
        d = open(path, "rb").read()
        self.block = d[128:128 + 28960]
        offset = struct.unpack_from("<H", d, 126)[0]
        self.b2g = [(w + 0x3F3F) & 0xFFFF for w in struct.unpack_from("<14480H", d, offset)]

    def word(self, i):
        return struct.unpack_from("<H", self.block, 2 * i)[0]

    def choose(self, k, prev, nxt):
        if k >= 255:
            return SUB_BIG5
        first, last = self.word(8460 + k), self.word(8460 + k + 1)
        if first > last or last > 11528:
            return SUB_BIG5
        e = self.block[17432 + first:17432 + last]
        p = 0
        while p < len(e) and e[p] > 0x20:
            p += 1
        count = p // 2
        if count == 0:
            return SUB_BIG5
        chosen, number, next_mode = 0, 1, False
        while p < len(e):
            x = e[p]
            p += 1
            if x <= 4:
                number, next_mode = x, False
            elif x == 0x3D:
                next_mode = True
            else:
                if p == len(e):
                    break
                rule = (x + 0x3F) << 8 | e[p]
                p += 1
                if rule == (nxt if next_mode else prev):
                    chosen = number - 1 if 1 <= number <= count else 0
                    break
        return ((e[2 * chosen] + 0x3F) & 0xFF) << 8 | e[2 * chosen + 1]

    def convert(self, data, to_big5):
        src = bytes(data) + b"\0"
        out = bytearray(src)
        n, i, older, newer = len(data), 0, 0, 0
        while i < n:
            b = src[i]
            if b < 0xA1 or (i + 1 == n and src[n] == 0):
                older, newer, i = newer, b, i + 1
                continue
            t = src[i + 1]
            if to_big5:
                code = SUB_BIG5
                if b <= 0xFA and 0xA1 <= t <= 0xFE:
                    v = self.word((b - 0xA1) * 94 + t - 0xA1)
                    if v > 0xFF:
                        code = (v + 0x3F3F) & 0xFFFF
                    else:
                        nxt = src[i + 2] << 8 | src[i + 3] if n - (i + 2) >= 2 else 0
                        code = self.choose(v, older << 8 | newer, nxt)
            else:
                # The tool leaves the current coding at GB: leads up to 0xFB.
                code = SUB_GB
                col = t - 0x40 if 0x40 <= t <= 0x7E else 63 + t - 0xA1 if 0xA1 <= t <= 0xFE else None
                if b <= 0xFB and col is not None and (b - 0xA1) * 157 + col < 14480:
                    code = self.b2g[(b - 0xA1) * 157 + col]
            out[i], out[i + 1] = code >> 8, code & 0xFF
            older, newer, i = b, t, i + 2
        return bytes(out[:n])


def contexts_text(table):
    """GB text dense in characters with candidates next to the neighbours
    their rules name, so that many rules decide, some across seams."""
    pieces = []
    block = table.block
    for k in range(255):
        first, last = table.word(8460 + k), table.word(8460 + k + 1)
        if first >= last:
            continue
        chars = [i for i in range(8460) if table.word(i) == k]
        if not chars:
            continue
        c = bytes([0xA1 + chars[0] // 94, 0xA1 + chars[0] % 94])
        e = block[17432 + first:17432 + last]
        p = 0
        while p < len(e) and e[p] > 0x20:
            p += 1
        p += 1
        while p + 1 < len(e):
            if e[p] <= 4 or e[p] == 0x3D:
                p += 1
                continue
            rule = bytes([(e[p] + 0x3F) & 0xFF, e[p + 1]])
            pieces.append(rule + c + rule + b" ")
            p += 2
    return b"".join(pieces)


class ConvertGBBig5(ToolCase):
    @classmethod
    def setUpClass(cls):
        cls.table = Table(table_path())

    def check_file(self, data, to_big5):
        """The tool's output against the table's: character for character
        wherever the table gives a code of the target coding proper (Python's
        big5 or gb2312 codec reads it). Elsewhere (the table's substitute, or
        a code outside the coding such as Big5's F9D6..F9FE) the converter
        goes through Unicode or writes a substitute that it reports, so only
        a character or "?" is asked for."""
        src = self.write("in.txt", data)
        status, out, err = run("convert", "--from", "gb" if to_big5 else "big5",
                               "--to", "big5" if to_big5 else "gb", src)
        self.assertEqual(status, 0, err)
        want = self.table.convert(data, to_big5)
        codec = "big5" if to_big5 else "gb2312"
        sub = SUB_BIG5 if to_big5 else SUB_GB

        def chars(text, lead_min):
            i, units = 0, []
            while i < len(text):
                n = 2 if text[i] >= lead_min and i + 1 < len(text) else 1
                units.append(text[i:i + n])
                i += n
            return units

        source = "gb2312" if to_big5 else "big5"
        given, ours, theirs = chars(data, 0xA1), chars(out, 0x81), chars(want, 0xA1)
        self.assertEqual(len(ours), len(theirs))
        self.assertEqual(len(given), len(theirs))

        def proper(k):
            """The table gives a code of the target proper for a character of
            the source proper."""
            src, dst = given[k], theirs[k]
            if len(dst) == 1:
                return True
            if int.from_bytes(dst, "big") == sub:
                return False
            try:
                src.decode(source)
                dst.decode(codec)
            except UnicodeDecodeError:
                return False
            return True

        ok = [proper(k) for k in range(len(theirs))]
        for k, (a, b) in enumerate(zip(ours, theirs)):
            # A choice by context next to a character that is not proper
            # may differ (the converter's context is its own).
            if ok[k] and (k == 0 or ok[k - 1]) and (k + 1 == len(ok) or ok[k + 1]):
                self.assertEqual(a, b, "character %d" % k)
            else:
                self.assertTrue(a == b"?" or len(a) == 2 or a == b, "character %d: %r" % (k, a))

    def test_samples(self):
        for name, to_big5 in (("sample-gb.txt", True), ("sample-big5.txt", False)):
            with self.subTest(name=name):
                data = open(example(name), "rb").read()
                self.check_file(data, to_big5)
        # The sample's own choices: 头发 becomes 頭髮, 出发 出發.
        status, out, _ = run("convert", "--from", "gb", "--to", "big5", example("sample-gb.txt"))
        text = out.decode("cp950", "replace")
        self.assertIn("頭髮", text)
        self.assertIn("出發", text)

    def test_large_files_across_seams(self):
        # Several chunks of rule contexts, shifted by 0..3 bytes so that
        # characters and their neighbours fall on every side of a seam; the
        # Big5 direction over the converted text.
        unit = contexts_text(self.table) + open(example("sample-gb.txt"), "rb").read()
        self.assertGreater(len(unit), 1000)
        body = unit * (3 * CHUNK // len(unit) + 2)
        shifts = (0, 1, 3) if not tooltest.ARGS.runner else (1,)
        for shift in shifts:
            with self.subTest(shift=shift):
                self.check_file(b"a" * shift + body, True)
        big5 = self.table.convert(body, True)
        self.check_file(b"a" + big5, False)

    def test_output_file_and_standard_streams(self):
        data = open(example("sample-gb.txt"), "rb").read()
        want = self.table.convert(data, True)
        out_path = os.path.join(self.tmp, "out.txt")
        status, out, err = run("convert", "--from", "gb", "--to", "big5", "-", "-o", out_path,
                               stdin=data)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, b"")
        self.assertEqual(open(out_path, "rb").read(), want)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["out.txt"])
        # An input that cannot be read leaves no output file, and no
        # temporary one beside it.
        bad_out = os.path.join(self.tmp, "never.txt")
        status, _, err = run("convert", "--from", "gb", "--to", "big5",
                             os.path.join(self.tmp, "missing.txt"), "-o", bad_out)
        self.assertEqual(status, 2)
        self.assertIn("missing.txt", err)
        self.assertEqual(sorted(os.listdir(self.tmp)), ["out.txt"])

    def test_bad_options(self):
        sample = example("sample-gb.txt")
        cases = [("--from", "gb", "--to", "latin9", sample),
                 ("--from", "gb", sample),
                 ("--from", "gb", "--to", "big5", "--bogus", sample)]
        if tooltest.ARGS.runner:
            cases = cases[:1]
        for args in cases:
            with self.subTest(args=args):
                status, _, _ = run("convert", *args)
                self.assertEqual(status, 2)

    def test_missing_table(self):
        if tooltest.ARGS.runner:
            self.skipTest("the tool's own directory holds the table under Wine")
        # The tool and its library copied where no table lies, the root and
        # settings directories empty, nothing on the path.
        tool_dir = os.path.join(self.tmp, "bin")
        lib_dir = os.path.join(self.tmp, "lib")
        empty = os.path.join(self.tmp, "empty")
        for d in (tool_dir, lib_dir, empty):
            os.makedirs(d)
        tool = shutil.copy(tooltest.ARGS.tool, tool_dir)
        built_lib = os.path.join(os.path.dirname(tooltest.ARGS.tool), "..", "lib")
        for name in os.listdir(built_lib):
            if name.startswith(("libqzdbcs32.so", "libqzconv.so")):
                shutil.copy(os.path.join(built_lib, name), lib_dir)
        env = dict(os.environ, QZDBCS32_ROOT=empty, QZDBCS32_SETTINGS_DIR=empty,
                   LD_LIBRARY_PATH=lib_dir, PATH=empty)
        env.pop("QZCONV_TABLES", None)
        p = subprocess.run([tool, "convert", "--from", "gb", "--to", "big5"], input=b"\xb7\xa2",
                           capture_output=True, env=env, cwd=empty, timeout=60)
        err = p.stderr.decode("utf-8", "replace")
        self.assertEqual(p.returncode, 2, err)
        self.assertEqual(p.stdout, b"")
        # The message names the table file and where it was looked for.
        self.assertRegex(err, r"table file '[^']*\.TAB'")
        self.assertIn("looked in", err)


if __name__ == "__main__":
    tooltest.main()
