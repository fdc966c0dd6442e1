"""The real text the detection model is trained on and evaluated with.

Every text comes from a Debian package that install-deps.sh installs:

  zh_CN  manpages-zh (/usr/share/man/zh_CN), fortunes-zh, debian-faq-zh-cn
  zh_TW  manpages-zh (/usr/share/man/zh_TW), debian-reference-zh-tw,
         maint-guide-zh-tw
  ja     manpages-ja (/usr/share/man/ja)
  ko     the ko man pages of man-db (/usr/share/man/ko), debian-faq-ko,
         gimp-help-ko

Files are split by their path: a fixed hash puts one file in four into the
held-out part, which training never reads and the accuracy script alone
uses. The message catalogs of the system's locale folder are never read.
Man pages are kept as their source (markup included): that is how such
text reaches a detector. HTML loses its tags and entities.
"""

import glob
import gzip
import hashlib
import html
import os
import re
import subprocess

LANGUAGES = ("zh_CN", "zh_TW", "ja", "ko")

SOURCES = {
    "zh_CN": ["/usr/share/man/zh_CN/**/*", "/usr/share/games/fortunes/*.u8",
              "/usr/share/doc/debian/FAQ/zh-cn/*.html"],
    "zh_TW": ["/usr/share/man/zh_TW/**/*", "/usr/share/debian-reference/*.zh-tw.html",
              "/usr/share/doc/maint-guide-zh-tw/html/*.html"],
    "ja": ["/usr/share/man/ja/**/*"],
    "ko": ["/usr/share/man/ko/**/*", "/usr/share/doc/debian/FAQ/ko/*.html",
           "/usr/share/gimp/2.0/help/ko/*.html"],
}

PACKAGES = ["manpages-zh", "fortunes-zh", "debian-faq-zh-cn", "debian-reference-zh-tw",
            "maint-guide-zh-tw", "manpages-ja", "man-db", "debian-faq-ko", "gimp-help-ko"]

HELD_OUT_ONE_IN = 4


def package_versions():
    out = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Version}\n"] + PACKAGES,
                         capture_output=True, text=True, check=False).stdout
    return [line for line in out.splitlines() if line.strip()]


def held_out(path):
    digest = hashlib.sha256(path.encode()).digest()
    return digest[0] % HELD_OUT_ONE_IN == 0


def files(language):
    found = set()
    for pattern in SOURCES[language]:
        for path in glob.glob(pattern, recursive=True):
            if os.path.isfile(path) and not os.path.islink(path) and "/locale/" not in path:
                found.add(path)
    return sorted(found)


_TAG = re.compile(r"<[^>]*>")
_SPACE = re.compile(r"\n\s*\n\s*\n+")


def read_text(path):
    """The file as text, or None when it is not UTF-8."""
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    if path.endswith(".html"):
        text = _SPACE.sub("\n\n", html.unescape(_TAG.sub("", text)))
    return text


def texts(language, part):
    """(path, text) of the language's files in part "train" or "test"."""
    want_test = part == "test"
    for path in files(language):
        if held_out(path) != want_test:
            continue
        text = read_text(path)
        if text:
            yield path, text
