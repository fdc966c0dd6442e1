#!/usr/bin/env python3
"""Accuracy of QZB2G.TAB's candidate choice against OpenCC.

    python3 tools/gen_b2g/accuracy.py LIBRARY [TABLE]

On simplified Chinese text that did not feed the rule selection, counts
the characters with several Big5 candidates and how many of them the
library converts as OpenCC's phrase-aware conversion (s2tw: phrases, then
Taiwan variants) does:
  * "rules": Conv_GB_To_Big5_Str over the text (context rules in use);
  * "first": Conv_GB_To_Big5_Char with no context (candidate 1 only).
Texts: the msgstr strings of the zh_CN message catalogues and the
simplified Chinese Vim tutor installed on this system ("external"), and
the tenth of OpenCC's phrase list held out of a table generated with
--holdout 1 ("held-out phrases").
"""
import ctypes
import glob
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def mo_strings(path):
    data = open(path, "rb").read()
    if len(data) < 28:
        return []
    magic = struct.unpack_from("<I", data)[0]
    fmt = "<" if magic == 0x950412DE else ">"
    _, n, _, trans = struct.unpack_from(fmt + "4I", data, 0)[0:4]
    out = []
    for i in range(n):
        length, offset = struct.unpack_from(fmt + "2I", data, trans + 8 * i)
        out.append(data[offset:offset + length].decode("utf-8", "replace"))
    return out


def external_text():
    parts = []
    for path in sorted(glob.glob("/usr/share/locale/zh_CN/LC_MESSAGES/*.mo")):
        parts += mo_strings(path)
    tutor = "/usr/share/vim/vim90/tutor/tutor.zh_cn.utf-8"
    if os.path.exists(tutor):
        parts.append(open(tutor, encoding="utf-8").read())
    return "\n".join(parts)


def gb_only(text):
    """The text with every character GB 2312 cannot encode dropped."""
    out = []
    for ch in text:
        try:
            ch.encode("gb2312")
            out.append(ch)
        except UnicodeEncodeError:
            pass
    return "".join(out)


def opencc(text):
    r = subprocess.run(["opencc", "-c", "s2tw.json"], input=text.encode("utf-8"),
                       capture_output=True, check=True)
    return r.stdout.decode("utf-8")


def entry_chars(table):
    d = open(table, "rb").read()
    chars = set()
    for i in range(8460):
        if struct.unpack_from("<H", d, 128 + 2 * i)[0] <= 0xFF:
            chars.add(bytes([0xA1 + i // 94, 0xA1 + i % 94]).decode("gb2312"))
    return chars


def measure(lib, text, chars):
    text = gb_only(text)
    ref = opencc(text)
    if len(ref) != len(text):
        raise SystemExit("OpenCC changed the length of the text")
    gb = bytearray(text.encode("gb2312")) + b"\0"
    buf = (ctypes.c_ubyte * len(gb)).from_buffer(gb)
    lib.Conv_GB_To_Big5_Str(buf, ctypes.byref(buf, len(gb) - 1))
    src = text.encode("gb2312")
    total = rules_ok = first_ok = 0
    pos = 0
    lead, trail = ctypes.c_int(), ctypes.c_int()
    for i, ch in enumerate(text):
        width = len(ch.encode("gb2312"))
        if ch in chars:
            want = ref[i].encode("cp950", "replace")
            got_rules = bytes(gb[pos:pos + 2])
            lead.value, trail.value = src[pos], src[pos + 1]
            lib.Conv_GB_To_Big5_Char(ctypes.byref(lead), ctypes.byref(trail))
            got_first = bytes([lead.value, trail.value])
            total += 1
            rules_ok += got_rules == want
            first_ok += got_first == want
        pos += width
    return total, rules_ok, first_ok


def report(name, counts):
    total, rules_ok, first_ok = counts
    if total == 0:
        print("%s: no characters with several candidates" % name)
        return
    first_err, rules_err = total - first_ok, total - rules_ok
    removed = 100.0 * (first_err - rules_err) / first_err if first_err else 0.0
    print("%s: %d characters with several candidates; rules %.2f%%, first candidate %.2f%%; "
          "the rules remove %.1f%% of the first-candidate errors" %
          (name, total, 100.0 * rules_ok / total, 100.0 * first_ok / total, removed))


def with_table(library, table, fn):
    with tempfile.TemporaryDirectory() as tmp:
        import shutil
        shutil.copy(table, os.path.join(tmp, "QZB2G.TAB"))
        env = dict(os.environ, QZDBCS32_ROOT=tmp)
        # A child per table: the library loads its table once per process.
        r = subprocess.run([sys.executable, __file__, "--child", library, fn], env=env,
                           capture_output=True, text=True)
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)


def child(library, what):
    lib = ctypes.CDLL(library)
    table = os.path.join(os.environ["QZDBCS32_ROOT"], "QZB2G.TAB")
    chars = entry_chars(table)
    d = open(table, "rb").read()
    area = struct.unpack_from("<256H", d, 128 + 16920)
    used = max(area)
    print("table: %d entries of 255, %d of 11528 candidate-area bytes" % (len(chars), used))
    if what == "external":
        report("external text", measure(lib, external_text(), chars))
    else:
        sys.path.insert(0, HERE)
        import gen_b2g
        with tempfile.TemporaryDirectory() as tmp:
            phrases = gen_b2g.load_dict("STPhrases", tmp)
        held = [p for p in sorted(phrases) if gen_b2g.held_out(p, 1)]
        report("held-out phrases", measure(lib, "\n".join(held), chars))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
        return
    library = sys.argv[1]
    table = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "data", "QZB2G.TAB")
    with_table(library, table, "external")
    with tempfile.TemporaryDirectory() as tmp:
        held = os.path.join(tmp, "QZB2G-holdout.TAB")
        subprocess.run([sys.executable, os.path.join(HERE, "gen_b2g.py"), "-o", held,
                        "--holdout", "1"], check=True)
        with_table(library, held, "holdout")


if __name__ == "__main__":
    main()
