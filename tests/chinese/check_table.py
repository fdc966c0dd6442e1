#!/usr/bin/env python3
"""The generated table, through the built library, against references that
do not come from the generator: Python's codecs for the codes, OpenCC's
character dictionaries for the forms.

  * every GB 2312 character that OpenCC gives a single traditional form
    (or none: it stays itself) converts to the Big5 code that the cp950
    codec gives for that form, or its Taiwan variant;
  * every Big5 character converts to the GB code of one of its simplified
    forms, or of itself; with no GB 2312 form, to the substitute 0xA1F5.

usage: check_table.py LIBRARY TABLE
"""
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile


def load(name, workdir):
    out = os.path.join(workdir, name + ".txt")
    subprocess.run(["opencc_dict", "-i", "/usr/share/opencc/%s.ocd2" % name, "-o", out,
                    "-f", "ocd2", "-t", "text"], check=True)
    d = {}
    for line in open(out, encoding="utf-8"):
        k, v = line.rstrip("\n").split("\t")
        d[k] = v.split(" ")
    return d


def code(ch, codec):
    try:
        b = ch.encode(codec)
    except UnicodeEncodeError:
        return None
    return b[0] << 8 | b[1] if len(b) == 2 else None


def main():
    library, table = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        st = load("STCharacters", tmp)
        ts = load("TSCharacters", tmp)
        tw = load("TWVariants", tmp)
        # The library finds the table in its root directory.
        shutil.copy(table, os.path.join(tmp, "QZB2G.TAB"))
        os.environ["QZDBCS32_ROOT"] = tmp
        lib = ctypes.CDLL(library)
        lib.SetDBCoding(2)
        failures = []
        lead, trail = ctypes.c_int(), ctypes.c_int()

        def conv(fn, c):
            lead.value, trail.value = c >> 8, c & 0xFF
            r = fn(ctypes.byref(lead), ctypes.byref(trail))
            return r, lead.value << 8 | trail.value

        checked_gb = 0
        for lb in range(0xB0, 0xF8):
            for tb in range(0xA1, 0xFF):
                try:
                    ch = bytes([lb, tb]).decode("gb2312")
                except UnicodeDecodeError:
                    continue
                forms = [f for f in st.get(ch, [ch]) if code(tw.get(f, [f])[0], "cp950") or code(f, "cp950")]
                if len(forms) != 1:
                    continue
                f = forms[0]
                expected = {code(tw.get(f, [f])[0], "cp950"), code(f, "cp950")} - {None}
                r, got = conv(lib.Conv_GB_To_Big5_Char, lb << 8 | tb)
                checked_gb += 1
                if r != 1 or got not in expected:
                    failures.append("GB %04X %s: got %04X (%d), expected %s" %
                                    (lb << 8 | tb, ch, got, r, [hex(e) for e in expected]))
        checked_b5 = 0
        for lb in range(0xA4, 0xFA):
            for tb in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
                try:
                    ch = bytes([lb, tb]).decode("cp950")
                except UnicodeDecodeError:
                    continue
                expected = {code(s, "gb2312") for s in ts.get(ch, []) + [ch]} - {None}
                r, got = conv(lib.Conv_Big5_To_GB_Char, lb << 8 | tb)
                checked_b5 += 1
                ok = (got in expected and r == 1) if expected else (got == 0xA1F5 and r == -1)
                if not ok:
                    failures.append("Big5 %04X %s: got %04X (%d), expected %s" %
                                    (lb << 8 | tb, ch, got, r, [hex(e) for e in expected]))
    for f in failures[:50]:
        print(f)
    print("%d GB characters with one form, %d Big5 characters checked, %d failures" %
          (checked_gb, checked_b5, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
