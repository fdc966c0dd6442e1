"""Real text for the mail tests: whole man pages that Debian's manpages-ja
and manpages-zh install (never the system's installed
message catalogs, which are kept for evaluation)."""
import glob
import gzip
import os
import unicodedata

ROOTS = {"ja": "/usr/share/man/ja", "zh_CN": "/usr/share/man/zh_CN", "zh_TW": "/usr/share/man/zh_TW"}


def whole_files(language, codec, count, min_chars=2000):
    """Up to count whole man pages of the language that codec encodes, as
    (name, text) in a fixed order, each of min_chars characters or more."""
    out = []
    for path in sorted(glob.glob(os.path.join(ROOTS[language], "man*", "*.gz"))):
        try:
            with gzip.open(path, "rb") as f:
                text = f.read().decode("utf-8")
            text.encode(codec)
        except (OSError, UnicodeError):
            continue
        if len(text) < min_chars or not any(ord(c) > 0x3000 for c in text):
            continue
        out.append((os.path.basename(path), text))
        if len(out) == count:
            break
    if not out:
        raise unittest_skip(f"no {language} man pages installed (scripts/install-deps.sh)")
    return out


def unittest_skip(message):
    import unittest
    return unittest.SkipTest(message)


# Full-width katakana and marks -> their half-width forms, from NFKC.
_HALF = {}
for _code in range(0xFF61, 0xFFA0):
    _full = unicodedata.normalize("NFKC", chr(_code))
    if len(_full) == 1:
        _HALF.setdefault(_full, chr(_code))
for _code in range(0x30A0, 0x3100):
    _base = unicodedata.normalize("NFD", chr(_code))
    if len(_base) == 2 and _base[0] in _HALF and _base[1] in ("\u3099", "\u309a"):
        _HALF[chr(_code)] = _HALF[_base[0]] + ("\uff9e" if _base[1] == "\u3099" else "\uff9f")


def half_width_katakana(text):
    """The text with its katakana written half-width, as old Shift-JIS text
    wrote them."""
    return "".join(_HALF.get(c, c) if "\u30a0" <= c <= "\u30ff" or c in "。「」、・ー" else c
                   for c in text)
