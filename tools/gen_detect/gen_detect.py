#!/usr/bin/env python3
"""Generates the model of the ranked coding detector from real text.

    python3 tools/gen_detect/gen_detect.py OUTDIR

writes into OUTDIR:

  detect_model.bin  the model (compiled into the conversion library; not a
                    table file the library looks for at run time)
  detect_model.txt  stamp: generator, source packages and versions, digest

The text is the training part of corpus.py (Debian's Chinese, Japanese and
Korean man pages and documentation; one file in four is held out for the
accuracy script). Nothing is downloaded; the output depends only on those
packages' versions and on the Python version's codec tables, which the
stamp names. The output is deterministic.

What the model holds. For each language, how often each character occurs
among the characters of 0x80 or above (and, shared by all, how often each
ASCII byte occurs), smoothed (Witten-Bell, backed off to classes: Han,
Hangul, kana, full-width forms, CJK punctuation, other) so that an unseen
character keeps a small probability that depends on its class. The
detector needs them by code cell, so each coding family gets a table of
its cells, built with Python's codecs:

  cost   -log2 of the character's probability in the family's language,
         in quarter bits, at most 255 (63.75 bits)
  level  the smallest coding of the family that has a character there:
         0 none (an empty cell), 1 the base coding, 2 and 3 its supersets

  family  language  layout (lead x trail)                      levels 1, 2, 3
  GB      zh_CN*    0x81..0xFE x 0x40..0xFE (191)              GB2312, GBK, GB18030
  Big5    zh_TW     0x81..0xFE x 0x40..0x7E, 0xA1..0xFE (157)  BIG5, CP950, BIG5-HKSCS
  SJIS    ja        0x81..0x9F, 0xE0..0xFC x 0x40..0xFC (189)  SHIFT_JIS, CP932
  EUC-JP  ja        JIS X 0208 and JIS X 0212, 94 x 94 each     EUC-JP
  KR      ko        0x81..0xFE x 0x40..0xFE (191)              EUC-KR, CP949

(* with 15% of zh_TW mixed in: GBK carries traditional text too), and the
UTF codings one table of all BMP code points, whose cost is that of
the four languages' probabilities averaged (Latin letters and general
punctuation capped at 12 bits: UTF text is Western too).

File layout (little-endian): "QZDETECT", u32 format version, u32 bytes of
payload, then the payload:

  ascii[128]  kana[63] (half-width katakana 0xA1..0xDF)  gb18030_four  supplementary
  gb_cost[126*191]   gb_level[126*191]
  big5_cost[126*157] big5_level[126*157]
  sjis_cost[60*189]  sjis_level[60*189]
  jis0208_cost[94*94] jis0208_level[94*94] jis0212_cost[94*94] jis0212_level[94*94]
  kr_cost[126*191]   kr_level[126*191]
  unicode_cost[65536]
"""

import hashlib
import math
import os
import platform
import struct
import sys
import unicodedata
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402

FORMAT_VERSION = 1
MAX_COST = 255


def char_class(cp):
    if 0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF or 0xF900 <= cp <= 0xFAFF or cp >= 0x20000:
        return "han"
    if 0xAC00 <= cp <= 0xD7A3 or 0x1100 <= cp <= 0x11FF or 0x3130 <= cp <= 0x318F:
        return "hangul"
    if 0x3040 <= cp <= 0x30FF or 0x31F0 <= cp <= 0x31FF or 0xFF66 <= cp <= 0xFF9F:
        return "kana"
    if 0xFF00 <= cp <= 0xFFEF:
        return "fullwidth"
    if 0x3000 <= cp <= 0x303F:
        return "punct"
    return "other"


CLASS_SIZE = Counter(char_class(cp) for cp in range(0x80, 0x10000) if not 0xD800 <= cp <= 0xDFFF)
CLASS_SIZE["han"] += 42720  # the first supplementary ideograph block, for the backoff's sake


class Model:
    """Smoothed character probabilities of one language."""

    def __init__(self, counts):
        self.counts = counts
        self.total = sum(counts.values())
        self.types = len(counts)
        classes = Counter()
        for ch, n in counts.items():
            classes[char_class(ord(ch))] += n
        self.class_p = {c: (classes[c] + 1) / (self.total + len(CLASS_SIZE)) for c in CLASS_SIZE}

    def p(self, ch):
        cls = char_class(ord(ch))
        backoff = self.class_p[cls] / CLASS_SIZE[cls]
        return (self.counts.get(ch, 0) + self.types * backoff) / (self.total + self.types)


class Mixture:
    """A weighted mixture of language models."""

    def __init__(self, parts):
        self.parts = parts

    def p(self, ch):
        return sum(w * m.p(ch) for w, m in self.parts)


# The GB codings carry traditional text too (GBK has every Big5
# character), so their model mixes in some of it.
GB_TRADITIONAL_WEIGHT = 0.15


# Half-width katakana (Shift-JIS 0xA1..0xDF, EUC-JP 8E xx) are as common as
# their full-width forms in the text of the programs that use them, but the
# training text (man pages) has next to none: each is taken to be an eighth
# as likely as its full-width form (a sound mark: as the kana that carry
# it), so that runs of them read as Japanese. (A larger share starts to
# read one-character pieces of other codings as half-width kana.)
HALF_WIDTH_KANA_SHARE = 0.125


def half_width_kana_p(model, ch):
    full = unicodedata.normalize("NFKC", ch)
    if unicodedata.combining(full):
        # A separate sound mark: one for every full-width kana that has it.
        carriers = [chr(cp) for cp in range(0x30A1, 0x30FB)
                    if unicodedata.normalize("NFD", chr(cp))[1:] == full]
        p_full = sum(model.p(c) for c in carriers)
    else:
        p_full = model.p(full)
    return max(model.p(ch), HALF_WIDTH_KANA_SHARE * p_full)


# The most a Latin letter or a general punctuation mark costs in the UTF
# readings (quarter bits: 12 bits).
LATIN_IN_UTF_COST = 48


def quarter_bits(p):
    return min(MAX_COST, max(0, round(-4 * math.log2(p))))


def count_training_text():
    ascii_counts = Counter()
    models = {}
    used = {}
    for language in corpus.LANGUAGES:
        counts = Counter()
        n_files = 0
        for _, text in corpus.texts(language, "train"):
            n_files += 1
            for ch in text:
                if ord(ch) < 0x80:
                    ascii_counts[ch] += 1
                else:
                    counts[ch] += 1
        models[language] = Model(counts)
        used[language] = (n_files, sum(counts.values()))
    return ascii_counts, models, used


def decode_first(data, codecs):
    """(level, character) of the first codec (1-based) that decodes data."""
    for level, codec in enumerate(codecs, 1):
        try:
            text = data.decode(codec)
        except UnicodeDecodeError:
            continue
        if text:
            return level, text[0]
    return 0, None


# Cells a codec refuses alone that are characters of its coding: KS X
# 1001's Hangul filler, which Python's euc_kr takes only as the start of a
# composed syllable (filler and three jamo, eight bytes).
STANDALONE = {("euc_kr", b"\xa4\xd4"): "\u3164"}


def family_table(leads, trails, codecs, model, prefix=b""):
    cost = bytearray()
    level = bytearray()
    for lead in leads:
        for trail in trails:
            data = prefix + bytes([lead, trail])
            lv, ch = decode_first(data, codecs)
            if (codecs[0], data) in STANDALONE:
                lv, ch = 1, STANDALONE[(codecs[0], data)]
            level.append(lv)
            cost.append(quarter_bits(model.p(ch)) if lv else MAX_COST)
    return bytes(cost), bytes(level)


def generate():
    ascii_counts, models, used = count_training_text()
    total_ascii = sum(ascii_counts.values())
    types = len(ascii_counts)
    ascii = bytes(quarter_bits((ascii_counts.get(chr(b), 0) + types / 128) / (total_ascii + types))
                  for b in range(128))
    ja = models["ja"]
    gb_model = Mixture([(1 - GB_TRADITIONAL_WEIGHT, models["zh_CN"]), (GB_TRADITIONAL_WEIGHT, models["zh_TW"])])
    kana = bytes(quarter_bits(half_width_kana_p(ja, bytes([b]).decode("shift_jis"))) for b in range(0xA1, 0xE0))
    # Four-byte GB18030 sequences: characters outside GBK, as rare as an
    # unseen character of the "other" class.
    gb18030_four = quarter_bits(models["zh_CN"].p("\u0e01"))
    supplementary = quarter_bits(sum(m.p("\U00020001") for m in models.values()) / 4)

    payload = bytearray(ascii + kana + bytes([gb18030_four, supplementary]))
    hi = range(0x81, 0xFF)
    gb_trails = range(0x40, 0xFF)
    big5_trails = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
    sjis_leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    sjis_trails = range(0x40, 0xFD)
    euc = range(0xA1, 0xFF)
    for table in (
        family_table(hi, gb_trails, ("gb2312", "gbk", "gb18030"), gb_model),
        family_table(hi, big5_trails, ("big5", "cp950", "big5hkscs"), models["zh_TW"]),
        family_table(sjis_leads, sjis_trails, ("shift_jis", "cp932"), ja),
        family_table(euc, euc, ("euc_jp",), ja),
        family_table(euc, euc, ("euc_jp",), ja, prefix=b"\x8f"),
        family_table(hi, gb_trails, ("euc_kr", "cp949"), models["ko"]),
    ):
        payload += table[0] + table[1]
    unicode_cost = bytearray()
    for cp in range(0x10000):
        if cp < 0x80:
            unicode_cost.append(ascii[cp])
        elif 0xD800 <= cp <= 0xDFFF:
            unicode_cost.append(MAX_COST)
        else:
            ch = chr(cp)
            cost = quarter_bits(sum(m.p(ch) for m in models.values()) / 4)
            if 0xA0 <= cp <= 0x24F or 0x2010 <= cp <= 0x205F:
                # UTF text carries Western text too, which the CJK corpora
                # hardly show: Latin letters and punctuation stay likely.
                cost = min(cost, LATIN_IN_UTF_COST)
            unicode_cost.append(cost)
    payload += unicode_cost
    model = b"QZDETECT" + struct.pack("<II", FORMAT_VERSION, len(payload)) + bytes(payload)
    return model, used


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_detect.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    model, used = generate()
    with open(os.path.join(out, "detect_model.bin"), "wb") as f:
        f.write(model)
    lines = [
        "# Model of the ranked coding detector. Generated; do not edit.",
        "# generator: tools/gen_detect/gen_detect.py (text chosen by tools/gen_detect/corpus.py)",
        "# codecs: Python %s" % ".".join(platform.python_version_tuple()[:2]),
        "# training text: one file in four held out by a hash of its path",
    ]
    for language in corpus.LANGUAGES:
        files, chars = used[language]
        lines.append("# %s: %d files, %d characters of 0x80 or above" % (language, files, chars))
    lines.append("# packages:")
    lines += ["#   " + v for v in corpus.package_versions()]
    lines.append("# file bytes sha256")
    lines.append("detect_model.bin %d %s" % (len(model), hashlib.sha256(model).hexdigest()))
    with open(os.path.join(out, "detect_model.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
