"""Real text for the tests: the Chinese, Japanese and Korean man pages that
Debian's manpages-zh, manpages-ja and man-db install (never the message
catalogs under /usr/share/locale, which are kept for evaluation)."""
import glob
import gzip
import os

ROOTS = {
    "zh_CN": "/usr/share/man/zh_CN",
    "zh_TW": "/usr/share/man/zh_TW",
    "ja": "/usr/share/man/ja",
    "ko": "/usr/share/man/ko",
}


def pages(language, limit_bytes=2_000_000):
    """Up to limit_bytes of the language's man pages as str, in a fixed order."""
    out, total = [], 0
    for path in sorted(glob.glob(os.path.join(ROOTS[language], "man*", "*.gz"))):
        try:
            with gzip.open(path, "rb") as f:
                text = f.read().decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        out.append(text)
        total += len(text)
        if total >= limit_bytes:
            break
    return "".join(out)


def encodable_lines(text, codec):
    """The lines of text that Python's codec can encode, joined again.

    Python's euc_kr writes a syllable outside KS X 1001 as an eight-byte
    make-up sequence that neither iconv nor the code page reads; real
    EUC-KR files hold the 2,350 syllables only, so such lines are left out.
    """
    keep = []
    for line in text.splitlines(keepends=True):
        try:
            data = line.encode(codec)
            if codec in ("euc_kr", "euc-kr") and data != line.encode("cp949"):
                continue
        except UnicodeEncodeError:
            continue
        keep.append(line)
    return "".join(keep)
