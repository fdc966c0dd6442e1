#!/usr/bin/env python3
"""Writes the benchmarks' real text: one file per coding, made from the
Debian text packages that scripts/install-deps.sh installs, repeated to
--size bytes and cut at a line end.

  gb.txt        zh_CN man pages (manpages-zh) and fortunes-zh, GB 2312
  big5.txt      zh_TW man pages (manpages-zh), Big5
  sjis.txt      ja man pages (manpages-ja), Shift-JIS (CP932)
  eucjp.txt     the same, EUC-JP
  iso2022jp.txt the same, ISO-2022-JP
  ks.txt        ko man pages (/usr/share/man/ko, from man-db), EUC-KR
  hz.txt        the GB text in HZ

The pages are UTF-8; each coding is made with iconv -c (characters the
coding lacks are left out), HZ with Python's hz codec. Only man pages and
fortunes are read: never the system's installed message catalogs.
"""
import argparse
import gzip
import os
import subprocess
import sys

MAN = "/usr/share/man"
FORTUNES = "/usr/share/games/fortunes"


def pages(lang):
    """The text of every regular .gz page of a language, in path order."""
    root = os.path.join(MAN, lang)
    paths = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".gz") and os.path.isfile(path) and not os.path.islink(path):
                paths.append(path)
    out = []
    for path in sorted(paths):
        with gzip.open(path, "rb") as f:
            out.append(f.read())
    return b"".join(out)


def fortunes():
    out = []
    for name in ("chinese", "tang300", "song100"):
        path = os.path.join(FORTUNES, name)
        if os.path.isfile(path) and not os.path.islink(path):
            with open(path, "rb") as f:
                out.append(f.read())
    return b"".join(out)


def iconv(utf8, coding):
    # -c leaves out what the coding lacks; iconv then exits 1, which is
    # expected here.
    run = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", coding], input=utf8,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if not run.stdout:
        sys.exit(f"make_text: iconv to {coding} gave nothing")
    return run.stdout


def repeat(text, size):
    """text repeated to at most size bytes, cut after a line end."""
    whole = text * (size // len(text) + 1)
    cut = whole.rfind(b"\n", 0, size)
    return whole[: cut + 1] if cut >= 0 else whole[:size]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", required=True, help="output folder")
    parser.add_argument("--size", type=int, default=32 << 20)
    args = parser.parse_args()

    zh_cn = pages("zh_CN") + fortunes()
    zh_tw = pages("zh_TW")
    ja = pages("ja")
    ko = pages("ko")
    for lang, text in (("zh_CN", zh_cn), ("zh_TW", zh_tw), ("ja", ja), ("ko", ko)):
        if not text:
            sys.exit(f"make_text: no {lang} text; run scripts/install-deps.sh")

    gb = iconv(zh_cn, "GB2312")
    texts = {
        "gb.txt": gb,
        "big5.txt": iconv(zh_tw, "BIG5"),
        "sjis.txt": iconv(ja, "CP932"),
        "eucjp.txt": iconv(ja, "EUC-JP"),
        "iso2022jp.txt": iconv(ja, "ISO-2022-JP"),
        "ks.txt": iconv(ko, "EUC-KR"),
        "hz.txt": gb.decode("gb2312").encode("hz"),
    }
    os.makedirs(args.output, exist_ok=True)
    for name, text in texts.items():
        with open(os.path.join(args.output, name), "wb") as f:
            f.write(repeat(text, args.size))
        print(f"make_text: {name}: {len(text)} bytes of text, repeated to {args.size}")


if __name__ == "__main__":
    main()
