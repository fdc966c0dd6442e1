"""Real text for the tool tests, from the Debian text packages that
scripts/install-deps.sh installs: the zh_CN, zh_TW, ja and ko man pages
(manpages-zh, manpages-ja, man-db) and fortunes-zh. Never the system's
installed message catalogs, which are kept for evaluation."""
import glob
import gzip
import os
import unicodedata

MAN = "/usr/share/man"
FORTUNES = "/usr/share/games/fortunes"


def pages(language, limit_chars=200_000):
    """Up to about limit_chars of a language's man pages, in a fixed order."""
    out, total = [], 0
    for path in sorted(glob.glob(os.path.join(MAN, language, "man*", "*.gz"))):
        if os.path.islink(path):
            continue
        try:
            with gzip.open(path, "rb") as f:
                text = f.read().decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        out.append(text)
        total += len(text)
        if total >= limit_chars:
            break
    return "".join(out)


def fortunes(limit_chars=200_000):
    path = os.path.join(FORTUNES, "chinese")
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace")[:limit_chars]


def encodable(text, codec):
    """The lines of text that codec can encode, joined again."""
    keep = []
    for line in text.splitlines(keepends=True):
        try:
            line.encode(codec)
        except UnicodeEncodeError:
            continue
        keep.append(line)
    return "".join(keep)


def with_cjk(text, limit):
    """The first lines of text holding characters above U+2E80, up to limit
    characters, so that small samples are dense."""
    keep, total = [], 0
    for line in text.splitlines(keepends=True):
        if any(ord(c) >= 0x2E80 for c in line):
            keep.append(line)
            total += len(line)
            if total >= limit:
                break
    return "".join(keep)


# Full-width katakana -> half-width, from NFKC of the half-width block.
_HALF = {}
for _c in range(0xFF61, 0xFFA0):
    _full = unicodedata.normalize("NFKC", chr(_c))
    if len(_full) == 1 and _full not in _HALF:
        _HALF[_full] = chr(_c)
_VOICED = {}
for _mark, _half_mark in (("\u3099", "\uff9e"), ("\u309a", "\uff9f")):
    for _k, _v in list(_HALF.items()):
        _marked = unicodedata.normalize("NFC", _k + _mark)
        if len(_marked) == 1:
            _VOICED[_marked] = _v + _half_mark


def half_width_kana(text, every=2):
    """Real Japanese text with the katakana of every other line written in
    half-width forms (sound marks as separate half-width marks), as older
    Shift-JIS and EUC-JP files hold them."""
    lines = text.splitlines(keepends=True)
    for i in range(0, len(lines), every):
        lines[i] = "".join(_VOICED.get(c) or _HALF.get(c, c) if "\u30a0" <= c <= "\u30ff" else c
                           for c in lines[i])
    return "".join(lines)


def japanese(limit=20_000):
    return with_cjk(pages("ja", 400_000), limit)


def simplified(limit=20_000):
    return with_cjk(pages("zh_CN", 400_000) + fortunes(), limit)


def traditional(limit=20_000):
    return with_cjk(pages("zh_TW", 400_000), limit)


def korean(limit=20_000):
    return with_cjk(pages("ko", 400_000), limit)
