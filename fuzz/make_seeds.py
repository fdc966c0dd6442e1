#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from
real text of Debian's text packages (manpages-zh, manpages-ja, the ko man
pages of man-db, fortunes-zh), converted with Python's codecs into the
form each target reads: the few parameter bytes the target takes first,
then a short piece of text (a few hundred bytes at most, a few KB a
target in all).

    python3 fuzz/make_seeds.py [OUTDIR]      (default fuzz/corpus)

Deterministic for the same packages; scripts/install-deps.sh installs them.
"""

import base64
import gzip
import hashlib
import os
import sys

SOURCES = {
    "zh_CN": ("/usr/share/man/zh_CN/man1", ["ls.1.gz", "cp.1.gz", "tar.1.gz", "grep.1.gz"]),
    "zh_TW": ("/usr/share/man/zh_TW/man1", ["ls.1.gz", "cp.1.gz", "tar.1.gz", "find.1.gz"]),
    "ja": ("/usr/share/man/ja/man1", ["chfn.1.gz", "chsh.1.gz", "ls.1.gz", "grep.1.gz"]),
    "ko": ("/usr/share/man/ko/man1", ["apropos.1.gz", "man.1.gz", "whatis.1.gz"]),
}
FORTUNES = ["/usr/share/games/fortunes/chinese.u8", "/usr/share/games/fortunes/tang300.u8"]


def lines_of(lang):
    """Lines of running text (no troff requests), in file order."""
    directory, names = SOURCES[lang]
    out = []
    for name in names:
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            continue
        with gzip.open(path, "rt", encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                if line and not line.startswith((".", "'")) and any(ord(c) > 0x2E7F for c in line):
                    out.append(line.replace("\\-", "-").replace("\\fB", "").replace("\\fR", "")
                               .replace("\\fI", ""))
    if lang == "zh_CN":
        for path in FORTUNES:
            if os.path.exists(path):
                with open(path, encoding="utf-8", errors="replace") as f:
                    out += [l.rstrip("\n") for l in f if l.strip() and l.strip() != "%"][:200]
    return out


def pieces(lang, codec, count, size, salt):
    """count pieces of text in codec, each up to size bytes, whole lines
    from places picked by salt."""
    lines = lines_of(lang)
    if not lines:
        return []
    result = []
    for k in range(count):
        h = int(hashlib.sha256(("%s/%s/%d" % (salt, lang, k)).encode()).hexdigest(), 16)
        at = h % len(lines)
        piece = b""
        while at < len(lines):
            try:
                b = (lines[at] + "\n").encode(codec)
            except UnicodeEncodeError:
                b = (lines[at] + "\n").encode(codec, errors="ignore")
            if len(piece) + len(b) > size:
                if not piece:
                    piece = b[:size]
                break
            piece += b
            at += 1
        if piece:
            result.append(piece)
    return result


# FuzzInput::Coding(): byte % 8 indexes {GB, Big5, EUC-JIS, Shift-JIS, KS, 0, 5, -1}.
GB, BIG5, EUCJIS, SJIS, KS = 0, 1, 2, 3, 4
# Codings of the conversion API by index (include/qzconv.h).
API = {"utf-8": 0, "gb2312": 6, "gbk": 7, "gb18030": 8, "hz": 9, "big5": 10, "cp950": 11,
       "shift_jis": 13, "cp932": 14, "euc-jp": 15, "iso2022_jp": 16, "euc-kr": 17, "cp949": 18}
TEXT = [("zh_CN", "gb2312", GB), ("zh_TW", "big5", BIG5), ("ja", "euc_jp", EUCJIS),
        ("ja", "shift_jis", SJIS), ("ko", "euc_kr", KS)]


def mime_words(text, codec):
    raw = text.encode(codec, errors="ignore")
    return b"=?%s?B?%s?=" % (codec.upper().encode(), base64.b64encode(raw))


def seeds():
    """(target, seed bytes) pairs."""
    s = []
    for lang, codec, c in TEXT:
        for p in pieces(lang, codec, 2, 250, "core"):
            s.append(("fuzz_core", bytes([c, 0, 0, 0, 0]) + p))
        for p in pieces(lang, codec, 1, 150, "nav"):
            s.append(("fuzz_navigation", bytes([c, 1, 7]) + p))
            s.append(("fuzz_navigation", bytes([c, 0, 3]) + p))
        for p in pieces(lang, codec, 1, 300, "detect"):
            s.append(("fuzz_detect", bytes([c, 200]) + p))
            s.append(("fuzz_detect_differential", bytes([0]) + p))
            s.append(("fuzz_detect_positional", bytes([1, c, 0x04, 0, 0, 200]) + p[:200]))
            s.append(("fuzz_detect_positional_differential", bytes([0, 4, c, 0x04, 0, 0, 60]) + p[:60]))
        for p in pieces(lang, codec, 1, 120, "unicode"):
            s.append(("fuzz_unicode", bytes([0, c, 0, 0, 0, 64, 0]) + p))
            if c != EUCJIS:
                s.append(("fuzz_unicode", bytes([2, [0, 1, 0, 2, 3][c], 0, 0, 0, 0]) + p))
                s.append(("fuzz_unicode_tables", bytes([[0, 1, 0, 2, 3][c], 0, 0]) + p[:90]))
        api_from = {"gb2312": "gb2312", "big5": "big5", "euc_jp": "euc-jp", "shift_jis": "shift_jis",
                    "euc_kr": "euc-kr"}[codec]
        for p in pieces(lang, codec, 1, 300, "ranked"):
            s.append(("fuzz_api_detect", bytes([7, 32]) + p))
        for p in pieces(lang, codec, 1, 140, "api"):
            s.append(("fuzz_api_convert", bytes([API[api_from], 0, 0, 0, 2, 1, 5, 0, 40, 0, 90]) + p))
            s.append(("fuzz_api_convert", bytes([API[api_from], API[api_from], 1, 0, 0, 0]) + p))
    for p in pieces("zh_CN", "gb2312", 2, 200, "real"):
        s.append(("fuzz_chinese_real", bytes([0x08]) + p))
        s.append(("fuzz_chinese_convert", bytes([GB]) + p))
    for p in pieces("zh_TW", "big5", 2, 200, "real"):
        s.append(("fuzz_chinese_real", bytes([0x09]) + p))
    for p in pieces("ja", "shift_jis", 2, 200, "jp"):
        s.append(("fuzz_japanese", bytes(8) + bytes([1, 255]) + p))
    for p in pieces("ja", "euc_jp", 1, 200, "jp"):
        s.append(("fuzz_japanese", bytes(8) + bytes([1, 255]) + p))
    for p in pieces("ja", "iso2022_jp", 3, 110, "mail"):
        for which in (0, 1, 3):
            s.append(("fuzz_japanese_mail", bytes([which % 2, which, 8]) + p))
        s.append(("fuzz_transfer_dispatch", bytes([EUCJIS, EUCJIS, 0, 0]) + p))
    ja = lines_of("ja")
    for k, line in enumerate(ja[5:8]):
        s.append(("fuzz_japanese_mail", bytes([0, 5, 8]) + b"Subject: " + mime_words(line[:20], "iso2022_jp")))
    zh = lines_of("zh_CN")
    for k, line in enumerate(zh[10:12]):
        s.append(("fuzz_japanese_mail", bytes([2, 5, 8]) + b"From: " + mime_words(line[:24], "gb2312")))
    for p in pieces("zh_CN", "hz", 3, 180, "hz"):
        s.append(("fuzz_hz", bytes([0]) + p))
        s.append(("fuzz_hz", bytes([3]) + p))
        s.append(("fuzz_transfer_dispatch", bytes([GB, GB, 0, 0]) + p))
    for p in pieces("zh_CN", "gb2312", 2, 200, "encode"):
        s.append(("fuzz_transfer_encoder", bytes([0, GB, 0, 0, 0, 76, 0]) + p))
    for p in pieces("ja", "euc_jp", 1, 200, "encode"):
        s.append(("fuzz_transfer_encoder", bytes([2, EUCJIS, 0xFF, 0xFF, 0xFF, 0xB4, 0]) + p))
    for name in ("GB2312", "euc-cn", "Shift_JIS", "windows-31j", "EUC-KR", "cp949", "Big5-HKSCS",
                 "ISO-2022-JP", "HZ-GB-2312", "utf-16le", "latin1", "windows-1252", "GB18030"):
        s.append(("fuzz_api_codings", name.encode()))
    return s


def main(argv):
    outdir = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    written = {}
    for target, data in seeds():
        d = os.path.join(outdir, target)
        os.makedirs(d, exist_ok=True)
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
        written[target] = written.get(target, 0) + len(data)
    for target in sorted(written):
        print("%-40s %6d bytes" % (target, written[target]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
