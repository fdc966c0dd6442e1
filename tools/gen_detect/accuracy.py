#!/usr/bin/python3
"""How often the ranked detector names the right coding, beside uchardet,
charset-normalizer and enca, on exactly the same inputs: pieces of 8, 16,
32, 64 and 256 bytes and whole files of the held-out text (corpus.py), in
every coding the detector knows.

    /usr/bin/python3 tools/gen_detect/accuracy.py --lib build/native/lib/libqzconv.so

(/usr/bin/python3: Debian's charset-normalizer is installed for it.)

Inputs. A piece is a run of whole characters of a held-out file, as many as
fit in the size, with at least one character outside ASCII, encoded on its
own (so an ISO-2022-JP or HZ piece carries its escapes). Only pieces whose
every character the coding has are used, so each piece reads back to its
text. A whole file is the held-out file encoded whole, characters the
coding lacks left out. UTF-16 pieces have no byte order mark; whole files
come with and without one.

Right. The coding a piece is "in" is the smallest of its family that reads
it (GB2312 before GBK before GB18030, BIG5 before CP950 before BIG5-HKSCS,
SHIFT_JIS before CP932, EUC-KR before CP949), which the rows name; a row
such as GBK holds only pieces that need GBK. Two scores:
  exact  the detector's first answer is that coding (only ours is judged so:
         the peers have no names for some of them, GB2312 above all);
  reads  the first answer decodes the bytes to the same text (with Python's
         codec of that name), which is how the peers are judged, and ours
         too for the comparison.
"""

import argparse
import codecs
import ctypes
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402

SIZES = (8, 16, 32, 64, 256)

# Coding name (as qz_coding_name spells it), Python codec, languages, family.
ROWS = [
    ("UTF-8", "utf-8", corpus.LANGUAGES, "UTF-8"),
    ("UTF-16LE", "utf-16-le", corpus.LANGUAGES, "UTF-16LE"),
    ("UTF-16BE", "utf-16-be", corpus.LANGUAGES, "UTF-16BE"),
    ("GB2312", "gb2312", ("zh_CN",), "GB"),
    ("GBK", "gbk", ("zh_CN", "zh_TW"), "GB"),
    ("GB18030", "gb18030", ("zh_CN", "zh_TW"), "GB"),
    ("HZ", "hz", ("zh_CN",), "HZ"),
    ("BIG5", "big5", ("zh_TW",), "Big5"),
    ("CP950", "cp950", ("zh_TW",), "Big5"),
    ("BIG5-HKSCS", "big5hkscs", ("zh_TW",), "Big5"),
    ("SHIFT_JIS", "shift_jis", ("ja",), "SJIS"),
    ("CP932", "cp932", ("ja",), "SJIS"),
    ("EUC-JP", "euc_jp", ("ja",), "EUC-JP"),
    ("ISO-2022-JP", "iso2022_jp", ("ja",), "ISO-2022-JP"),
    ("EUC-KR", "euc_kr", ("ko",), "KR"),
    ("CP949", "cp949", ("ko",), "KR"),
]
FAMILIES = {
    "GB": ["GB2312", "GBK", "GB18030"],
    "Big5": ["BIG5", "CP950", "BIG5-HKSCS"],
    "SJIS": ["SHIFT_JIS", "CP932"],
    "KR": ["EUC-KR", "CP949"],
}
CODEC = {name: codec for name, codec, _, _ in ROWS}
CODEC["ASCII"] = "ascii"
# enca knows GB2312, BIG5 and HZ of these (with its Chinese analyser).
ENCA_ROWS = {"GB2312", "HZ", "BIG5"}


def variants():
    """Characters that codings of one family give for the same cell (Python's
    gb2312 reads A1A4 as U+30FB, gbk as U+00B7; shift_jis reads 8160 as
    U+301C, cp932 as U+FF5E): text compares equal through them."""
    fold = {}
    for members in FAMILIES.values():
        codecs_ = [CODEC[m] for m in members]
        for lead in range(0x81, 0xFF):
            for trail in range(0x40, 0xFF):
                seen = set()
                for c in codecs_:
                    try:
                        seen.add(bytes([lead, trail]).decode(c))
                    except UnicodeDecodeError:
                        pass
                if len(seen) > 1:
                    first = min(seen)
                    for other in seen:
                        if len(other) == 1 and len(first) == 1:
                            fold[ord(other)] = first
    return fold


FOLD = variants()


def same_text(a, b):
    return a.lstrip("\ufeff").translate(FOLD) == b.lstrip("\ufeff").translate(FOLD)


def smallest(name, family, data, text):
    """The smallest coding of the family that reads data as text (the
    family's variant characters aside: a coding that only maps a cell to
    another character, as CP932 maps 8160 to U+FF5E rather than U+301C, is
    not needed for it)."""
    members = FAMILIES.get(family)
    if not members:
        return name
    for member in members:
        try:
            if same_text(data.decode(CODEC[member]), text):
                return member
        except UnicodeDecodeError:
            pass
    return name


def reads_same(data, text, name):
    if not name:
        return False
    try:
        codec = codecs.lookup(name).name
    except LookupError:
        return False
    try:
        decoded = data.decode(codec)
    except (UnicodeDecodeError, LookupError):
        return False
    return same_text(decoded, text)


# ---- Detectors -------------------------------------------------------------

class QzGuess(ctypes.Structure):
    _fields_ = [("coding", ctypes.c_int), ("confidence", ctypes.c_double)]


class Ours:
    name = "qzconv"

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.qz_detect.restype = ctypes.c_size_t
        self.lib.qz_detect.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(QzGuess), ctypes.c_size_t]
        self.out = (QzGuess * 4)()
        try:
            self.lib.qz_coding_name.restype = ctypes.c_char_p
            self.names = {i: self.lib.qz_coding_name(i).decode() for i in range(19)}
        except AttributeError:
            self.names = {0: "UTF-8", 1: "UTF-16LE", 2: "UTF-16BE", 3: "ASCII", 4: "ISO-8859-1",
                          5: "WINDOWS-1252", 6: "GB2312", 7: "GBK", 8: "GB18030", 9: "HZ", 10: "BIG5",
                          11: "CP950", 12: "BIG5-HKSCS", 13: "SHIFT_JIS", 14: "CP932", 15: "EUC-JP",
                          16: "ISO-2022-JP", 17: "EUC-KR", 18: "CP949"}

    def __call__(self, data):
        n = self.lib.qz_detect(data, len(data), self.out, 4)
        return self.names[self.out[0].coding] if n else None


class Uchardet:
    name = "uchardet"

    def __init__(self):
        self.lib = ctypes.CDLL("libuchardet.so.0")
        self.lib.uchardet_new.restype = ctypes.c_void_p
        self.lib.uchardet_handle_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib.uchardet_data_end.argtypes = [ctypes.c_void_p]
        self.lib.uchardet_reset.argtypes = [ctypes.c_void_p]
        self.lib.uchardet_get_charset.argtypes = [ctypes.c_void_p]
        self.lib.uchardet_get_charset.restype = ctypes.c_char_p
        self.handle = self.lib.uchardet_new()

    def __call__(self, data):
        self.lib.uchardet_reset(self.handle)
        self.lib.uchardet_handle_data(self.handle, data, len(data))
        self.lib.uchardet_data_end(self.handle)
        name = self.lib.uchardet_get_charset(self.handle).decode()
        return name or None


class CharsetNormalizer:
    name = "charset-normalizer"

    def __init__(self):
        import charset_normalizer
        self.from_bytes = charset_normalizer.from_bytes

    def __call__(self, data):
        best = self.from_bytes(data).best()
        return best.encoding if best else None


class EncaEncoding(ctypes.Structure):
    _fields_ = [("charset", ctypes.c_int), ("surface", ctypes.c_int)]


class Enca:
    name = "enca"
    ENCA_NAMES = 0
    ICONV_NAMES = 3

    def __init__(self):
        self.lib = ctypes.CDLL("libenca.so.0")
        self.lib.enca_analyser_alloc.restype = ctypes.c_void_p
        self.lib.enca_analyser_alloc.argtypes = [ctypes.c_char_p]
        self.lib.enca_analyse.restype = EncaEncoding
        self.lib.enca_analyse.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.lib.enca_charset_name.restype = ctypes.c_char_p
        self.lib.enca_charset_name.argtypes = [ctypes.c_int, ctypes.c_int]
        self.analyser = self.lib.enca_analyser_alloc(b"zh")

    def __call__(self, data):
        # enca may change the buffer it is given: hand it a copy.
        buf = ctypes.create_string_buffer(data, len(data))
        result = self.lib.enca_analyse(self.analyser, buf, len(data))
        if result.charset < 0:
            return None
        name = self.lib.enca_charset_name(result.charset, self.ICONV_NAMES)
        if not name:
            name = self.lib.enca_charset_name(result.charset, self.ENCA_NAMES)
        return name.decode() if name else None


# ---- Inputs ----------------------------------------------------------------

def held_out_texts(languages):
    out = []
    for language in languages:
        out += [text for _, text in corpus.texts(language, "test")]
    return out


def make_pieces(name, codec, family, texts, size, count, rng):
    """Up to count pieces of at most size bytes that are in coding name."""
    pieces = []
    weights = [len(t) for t in texts]
    tries = 0
    stateful = codec in ("hz", "iso2022_jp")
    while len(pieces) < count and tries < count * 400:
        tries += 1
        text = rng.choices(texts, weights)[0]
        start = rng.randrange(len(text))
        if ord(text[start]) < 0x80 and rng.random() < 0.5:
            continue  # start on a non-ASCII character half the time, as often as not
        end = start
        data = b""
        while end < len(text):
            try:
                candidate = text[start:end + 1].encode(codec) if stateful else data + text[end].encode(codec)
            except UnicodeEncodeError:
                break
            if len(candidate) > size:
                break
            data = candidate
            end += 1
        piece = text[start:end]
        if not data or all(ord(c) < 0x80 for c in piece):
            continue
        if smallest(name, family, data, piece) != name:
            continue
        pieces.append((data, piece))
    return pieces


def encodable(codec, cache={}):
    known = cache.setdefault(codec, {})

    def test(c):
        if c not in known:
            try:
                c.encode(codec)
                known[c] = True
            except UnicodeEncodeError:
                known[c] = False
        return known[c]
    return test


def make_files(name, codec, family, texts, bom):
    files = []
    test = encodable(codec)
    for text in texts:
        if all(ord(c) < 0x80 for c in text):
            continue
        kept = "".join(c for c in text if test(c))
        if all(ord(c) < 0x80 for c in kept):
            continue
        data = kept.encode(codec)
        if smallest(name, family, data, kept) != name:
            continue
        if bom:
            data = codecs.BOM_UTF8 + data if codec == "utf-8" else (
                codecs.BOM_UTF16_LE if codec == "utf-16-le" else codecs.BOM_UTF16_BE) + data
        files.append((data, kept))
    return files


# ---- Scoring -----------------------------------------------------------------

def score(detectors, name, inputs, apply_enca):
    result = {}
    for det in detectors:
        if det.name == "enca" and not apply_enca:
            continue
        exact = reads = 0
        for data, text in inputs:
            answer = det(data)
            exact += answer == name
            reads += reads_same(data, text, answer)
        result[det.name] = (exact, reads)
    return result


def pct(k, n):
    return "%.1f" % (100.0 * k / n) if n else "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lib", required=True, help="libqzconv.so (or another library with qz_detect)")
    parser.add_argument("--pieces", type=int, default=300, help="pieces per coding and size")
    parser.add_argument("--seed", type=int, default=15)
    parser.add_argument("--no-peers", action="store_true", help="only the ranked detector")
    parser.add_argument("--rows", help="comma-separated codings to measure (default: all)")
    parser.add_argument("--sizes", help="comma-separated piece sizes (default: 8,16,32,64,256)")
    parser.add_argument("--no-files", action="store_true", help="pieces only")
    parser.add_argument("--show-misses", type=int, default=0, help="print up to N pieces ours got wrong")
    args = parser.parse_args()

    ours = Ours(args.lib)
    detectors = [ours]
    if not args.no_peers:
        detectors += [Uchardet(), CharsetNormalizer(), Enca()]
    sizes = [int(s) for s in args.sizes.split(",")] if args.sizes else list(SIZES)
    rows = [r for r in ROWS if not args.rows or r[0] in args.rows.split(",")]
    names = [d.name for d in detectors]

    print("held-out text: one file in four of corpus.py's sources; %d pieces per coding and size, seed %d"
          % (args.pieces, args.seed))
    print("cells: qzconv exact / qzconv reads / %s reads (%% right first answer; n = inputs)" %
          " / ".join(names[1:]))
    header = "| coding | " + " | ".join(["%d B" % s for s in sizes] + ([] if args.no_files else ["files"])) + " |"
    print()
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    start = time.time()
    for name, codec, languages, family in rows:
        texts = held_out_texts(languages)
        rng = random.Random("%d %s" % (args.seed, name))
        cells = []
        groups = [(s, make_pieces(name, codec, family, texts, s, args.pieces, rng)) for s in sizes]
        if not args.no_files:
            files = make_files(name, codec, family, texts, False)
            if name.startswith("UTF-"):
                files += make_files(name, codec, family, texts, True)
            groups.append(("files", files))
        for size, inputs in groups:
            if not inputs:
                cells.append("-")
                continue
            s = score(detectors, name, inputs, name in ENCA_ROWS)
            parts = [pct(s["qzconv"][0], len(inputs)), pct(s["qzconv"][1], len(inputs))]
            parts += [pct(s[n][1], len(inputs)) for n in names[1:] if n in s]
            cells.append(" / ".join(parts) + (" (n=%d)" % len(inputs) if len(inputs) < args.pieces or size == "files" else ""))
            if args.show_misses:
                shown = 0
                for data, text in inputs:
                    answer = ours(data)
                    if answer != name and shown < args.show_misses:
                        shown += 1
                        print("  miss %s %s: %r -> %s" % (name, size, text, answer), file=sys.stderr)
        print("| %s | %s |" % (name, " | ".join(cells)), flush=True)
    print()
    print("%.0f s" % (time.time() - start))


if __name__ == "__main__":
    main()
