#!/usr/bin/env python3
"""Human-written traditional Chinese from Debian packages, for gen_b2g.py.

    python3 tools/gen_b2g/corpus.py fetch      # download and unpack the pinned packages
    python3 tools/gen_b2g/corpus.py stats      # documents, lines and characters per source
    python3 tools/gen_b2g/corpus.py machine    # how much of each source OpenCC reproduces
    python3 tools/gen_b2g/corpus.py sources    # the pinned packages and their checksum

The packages are downloaded with `apt-get download NAME=VERSION` and
unpacked with `dpkg-deb -x` into a cache folder ($QZ_B2G_CACHE, else
$XDG_CACHE_HOME/qzdbcs32/b2g, else ~/.cache/qzdbcs32/b2g); nothing is
installed. The versions are pinned so that the training text, and with it
the generated table, stays the same. fortunes-zh is read where
scripts/install-deps.sh installs it.

A document is one file of a package (one catalog, one localisation file),
or for the two sources that are one file each a slice of it: the phrases of
libchewing in 64 buckets by a checksum of the phrase's simplified form (so
that both spellings of a word are held out together), the traditional
records of fortunes-zh one document each. Documents are the unit that is
held out for measuring. A line met in an earlier document (Firefox and
Thunderbird share much of their toolkit) is left out of the later one, so
held-out text never repeats training text.

Never read: the system's installed message catalogs, which are kept for
evaluation elsewhere.
"""

import html
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

PACKAGES = [
    # name, pinned version, licence of the text
    ("firefox-esr-l10n-zh-tw", "153.9.0esr-1~deb12u1", "MPL-2.0"),
    ("thunderbird-l10n-zh-tw", "1:153.9.0esr-1~deb12u1", "MPL-2.0"),
    ("libreoffice-l10n-zh-tw", "4:7.4.7-1+deb12u14", "MPL-2.0"),
    ("libchewing3-data", "0.5.1-5", "LGPL-2.1"),
    ("libreoffice-help-zh-tw", "4:7.4.7-1+deb12u14", "MPL-2.0"),
]
# Read after all other text, so that leaving it out of the training
# (gen_b2g.py --leave-out) changes nothing else: then it measures the table
# on a kind of text it has never seen.
READ_LAST = {"libreoffice-help"}
SOURCE_NAMES = {
    "firefox-esr-l10n-zh-tw": "firefox",
    "thunderbird-l10n-zh-tw": "thunderbird",
    "libreoffice-l10n-zh-tw": "libreoffice",
    "libreoffice-help-zh-tw": "libreoffice-help",
}
FORTUNES = "/usr/share/games/fortunes/chinese.u8"
FORTUNES_PACKAGE = ("fortunes-zh", "2.98", "GPL-3.0+ (the package; the classical poems it quotes are old enough to be in the public domain)")
CHEWING_BUCKETS = 64


def cache_dir():
    if os.environ.get("QZ_B2G_CACHE"):
        return os.environ["QZ_B2G_CACHE"]
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "qzdbcs32", "b2g")


def package_dir(name, version):
    return os.path.join(cache_dir(), "%s_%s" % (name, version.replace(":", "%3a")))


class FetchError(Exception):
    """A pinned package that cannot be downloaded."""


def download(name, version, folder):
    return subprocess.run(["apt-get", "download", "-q", "%s=%s" % (name, version)], cwd=folder,
                          capture_output=True, text=True)


def fetch(quiet=False):
    """Downloads and unpacks every pinned package not yet in the cache.

    Each package is downloaded and unpacked in a folder of its own and
    renamed into place when complete, so that a run stopped half-way, or
    two runs at once, never leave a package half there."""
    os.makedirs(cache_dir(), exist_ok=True)
    for name, version, _ in PACKAGES:
        target = package_dir(name, version)
        if os.path.isdir(target):
            continue
        work = tempfile.mkdtemp(prefix=".fetch-", dir=cache_dir())
        try:
            debs = os.path.join(work, "debs")
            os.mkdir(debs)
            r = download(name, version, debs)
            if r.returncode != 0:
                # The package lists may be missing or old on a fresh machine.
                subprocess.run(["apt-get", "update", "-q"], capture_output=True)
                r = download(name, version, debs)
            if r.returncode != 0:
                raise FetchError(
                    "cannot download %s %s (%s); the pinned version may have left the "
                    "archive: pin the one `apt-cache policy %s` offers in "
                    "tools/gen_b2g/corpus.py and regenerate the table" %
                    (name, version, (r.stderr.strip().splitlines() or ["?"])[-1], name))
            deb = [f for f in os.listdir(debs) if f.endswith(".deb")]
            if len(deb) != 1:
                sys.exit("corpus: no single .deb of %s %s downloaded" % (name, version))
            unpacked = os.path.join(work, "root")
            subprocess.run(["dpkg-deb", "-x", os.path.join(debs, deb[0]), unpacked], check=True)
            try:
                os.rename(unpacked, target)
            except OSError:
                if not os.path.isdir(target):  # else another run was quicker
                    raise
        finally:
            shutil.rmtree(work, ignore_errors=True)
        if not quiet:
            print("corpus: unpacked %s %s" % (name, version), file=sys.stderr)
    fortunes_version = installed_version(FORTUNES_PACKAGE[0])
    if fortunes_version != FORTUNES_PACKAGE[1] or not os.path.exists(FORTUNES):
        sys.exit("corpus: fortunes-zh %s is needed (found %s): scripts/install-deps.sh "
                 "installs it" % (FORTUNES_PACKAGE[1], fortunes_version or "none"))


def installed_version(name):
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name], capture_output=True, text=True)
    return r.stdout.strip() if r.returncode == 0 else None


def digest():
    """A short checksum of the pinned package list, naming the training text."""
    names = ";".join("%s=%s" % (n, v) for n, v, _ in versions())
    return "%08x" % zlib.crc32(names.encode("ascii"))


def versions():
    """"name version" of every source, for the table's header and the README."""
    return [(n, v, lic) for n, v, lic in PACKAGES] + [FORTUNES_PACKAGE]


# --- readers ---------------------------------------------------------------

def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def mo_translations(data):
    """The translated strings of a GNU .mo catalog (plural forms apart).

    Header: magic 0x950412de in the file's byte order, revision, number of
    strings, offset of the original-string table, offset of the translation
    table; each table holds (length, offset) pairs."""
    if len(data) < 20:
        raise ValueError("too short for a .mo header")
    for order in "<>":
        if struct.unpack_from(order + "I", data)[0] == 0x950412DE:
            break
    else:
        raise ValueError("not a .mo file")
    revision, count, originals, translations = struct.unpack_from(order + "4I", data, 4)
    if revision >> 16 > 1:
        raise ValueError("unknown .mo revision %#x" % revision)
    out = []
    for i in range(count):
        olen, ooff = struct.unpack_from(order + "2I", data, originals + 8 * i)
        tlen, toff = struct.unpack_from(order + "2I", data, translations + 8 * i)
        if olen == 0:
            continue  # the catalog's own header
        if toff + tlen > len(data) or ooff + olen > len(data):
            raise ValueError("string %d lies outside the file" % i)
        for s in data[toff:toff + tlen].split(b"\0"):
            out.append(s.decode("utf-8"))
    return out


def key_value_lines(text):
    """Values of .ftl, .properties and .dtd files: comments dropped."""
    out = []
    for line in text.splitlines():
        s = line.strip()
        if not s or s.startswith("#") or s.startswith("<!--"):
            continue
        out.append(s)
    return out


XML_TEXT = re.compile(r">([^<>]+)<")


def xml_texts(text):
    return [html.unescape(m) for m in XML_TEXT.findall(text) if m.strip()]


SCRIPT_OR_STYLE = re.compile(r"(?s)<(script|style)\b[^>]*>.*?</\1>")
TAG = re.compile(r"<[^>]*>")


def html_texts(text):
    """The text of an HTML page, a line for each run between tags."""
    text = SCRIPT_OR_STYLE.sub("", text)
    return [html.unescape(t) for t in TAG.sub("\n", text).split("\n") if t.strip()]


def chewing_phrases(root):
    """(phrase, frequency) of libchewing's phrase tree: 8-byte nodes whose
    key 0 marks a phrase, with a 3-byte offset into dictionary.dat and a
    3-byte frequency. A phrase listed under several readings counts once."""
    share = os.path.join(root, "usr/share/libchewing")
    tree = read_bytes(os.path.join(share, "index_tree.dat"))
    words = read_bytes(os.path.join(share, "dictionary.dat"))
    best = {}
    for i in range(0, len(tree) - 7, 8):
        if tree[i] or tree[i + 1]:
            continue
        pos = int.from_bytes(tree[i + 2:i + 5], "little")
        freq = int.from_bytes(tree[i + 5:i + 8], "little")
        end = words.index(b"\0", pos)
        phrase = words[pos:end].decode("utf-8")
        best[phrase] = max(best.get(phrase, 0), freq)
    return sorted(best.items())


def fortunes_traditional():
    """The records of fortunes-zh's "chinese" file written in traditional
    characters (the classical poetry it quotes); the rest is simplified."""
    records = read_bytes(FORTUNES).decode("utf-8").split("\n%\n")
    simp = opencc_lines(records, "t2s")
    out = []
    for i, (t, s) in enumerate(zip(records, simp)):
        han = sum(1 for c in t if "\u4e00" <= c <= "\u9fff")
        changed = sum(a != b for a, b in zip(t, s))
        if han and changed > 0.05 * han:
            out.append(("fortunes-zh/chinese#%d" % i, t.splitlines()))
    return out


def opencc_lines(lines, config):
    """Each string through OpenCC (config without .json), one per line."""
    joined = "\n".join(l.replace("\n", "\u2028") for l in lines)
    r = subprocess.run(["opencc", "-c", config + ".json"], input=joined.encode("utf-8"),
                       capture_output=True, check=True)
    out = r.stdout.decode("utf-8").split("\n")
    if len(out) != len(lines):
        raise RuntimeError("opencc changed the number of lines")
    return [l.replace("\u2028", "\n") for l in out]


# --- documents -------------------------------------------------------------

def raw_documents():
    """(source, document, [lines], [weights] or None) in a fixed order,
    before deduplication."""
    first = [p for p in PACKAGES if SOURCE_NAMES.get(p[0]) not in READ_LAST]
    yield from package_documents(first)
    for doc, lines in fortunes_traditional():
        yield "fortunes-zh", doc, lines, None
    yield from package_documents([p for p in PACKAGES if p not in first])


def package_documents(packages):
    for name, version, _ in packages:
        root = package_dir(name, version)
        if name == "libchewing3-data":
            # Each phrase stands for its occurrences in running text: weighted
            # by its frequency, scaled so that the phrases weigh together as
            # many characters as they have.
            phrases = [(p, f) for p, f in chewing_phrases(root) if f > 0 and len(p) > 1]
            scale = sum(len(p) for p, _ in phrases) / sum(len(p) * f for p, f in phrases)
            # Bucketed by the simplified form, what the converter is given:
            # the list has some words in two spellings (台灣 and 臺灣), and
            # a word held out must not be learnt from its other spelling.
            simplified = opencc_lines([p for p, _ in phrases], "tw2s")
            buckets = [([], []) for _ in range(CHEWING_BUCKETS)]
            for (phrase, freq), simp in zip(phrases, simplified):
                b = buckets[zlib.crc32(simp.encode("utf-8")) % CHEWING_BUCKETS]
                b[0].append(phrase)
                b[1].append(freq * scale)
            for k, (b, w) in enumerate(buckets):
                yield "libchewing", "libchewing/phrases#%d" % k, b, w
            continue
        source = SOURCE_NAMES[name]
        for dirpath, dirnames, filenames in sorted(os.walk(root)):
            dirnames.sort()
            for fn in sorted(filenames):
                path = os.path.join(dirpath, fn)
                rel = os.path.relpath(path, root)
                if "/usr/share/doc/" in "/" + rel or "/usr/share/bug/" in "/" + rel:
                    continue
                # What a package would install into the system's standard
                # locale folder is held out for evaluation, like the
                # installed catalogs themselves.
                if rel.split(os.sep)[:3] == ["usr", "share", "locale"]:
                    continue
                if fn.endswith(".xpi") or fn.endswith(".bau"):
                    with zipfile.ZipFile(path) as z:
                        for member in sorted(z.namelist()):
                            ext = member.rsplit(".", 1)[-1]
                            if ext in ("ftl", "properties", "dtd"):
                                lines = key_value_lines(z.read(member).decode("utf-8"))
                            elif ext == "xml":
                                lines = xml_texts(z.read(member).decode("utf-8"))
                            else:
                                continue
                            yield source, "%s/%s/%s" % (source, fn, member), lines, None
                elif fn.endswith(".mo"):
                    yield (source, "%s/%s" % (source, fn), mo_translations(read_bytes(path)),
                           None)
                elif fn.endswith(".html"):
                    yield (source, "%s/%s" % (source, os.path.relpath(path, root)),
                           html_texts(read_bytes(path).decode("utf-8")), None)
                elif fn.endswith(".xcd"):
                    yield (source, "%s/%s" % (source, fn),
                           xml_texts(read_bytes(path).decode("utf-8")), None)


HAN = re.compile("[\u3400-\u9fff\uf900-\ufaff]")


def documents():
    """[(source, document, [lines], [weights])]: only lines with a Han
    character, each distinct line once, in the first document that has it;
    a line weighs 1 but a phrase of libchewing."""
    seen = set()
    out = []
    for source, doc, lines, weights in raw_documents():
        kept, kept_weights = [], []
        for k, line in enumerate(lines):
            for part in line.split("\n"):
                part = part.strip()
                if part and HAN.search(part) and part not in seen:
                    seen.add(part)
                    kept.append(part)
                    kept_weights.append(weights[k] if weights else 1)
        if kept:
            out.append((source, doc, kept, kept_weights))
    return out


def labelled_documents(docs=None):
    """[(source, document, [(simplified, traditional, weight)])]: each line beside
    its simplified form (OpenCC tw2s: Taiwan variants back to the standard
    forms, then traditional to simplified), character for character; a line
    whose length OpenCC changes is left out."""
    docs = documents() if docs is None else docs
    lines = [l for _, _, ls, _ in docs for l in ls]
    simp = iter(opencc_lines(lines, "tw2s"))
    out = []
    for source, doc, ls, ws in docs:
        pairs = []
        for trad, w in zip(ls, ws):
            s = next(simp)
            if len(s) == len(trad):
                pairs.append((s, trad, w))
        out.append((source, doc, pairs))
    return out


def held_out(doc, folds, fold):
    """Whether a document is in the fold left out (folds 0: none is)."""
    return folds > 0 and zlib.crc32(doc.encode("utf-8")) % folds == fold


def machine_check(by_source):
    """How often OpenCC's conversions of each source's simplified form give
    back the source, at the characters with several traditional forms: a
    machine conversion is given back nearly everywhere, human text is not.
    The zh_TW man pages, OpenCC output, are shown for comparison."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import accuracy
    import gen_b2g
    ambiguous = accuracy.ambiguous_chars()
    texts = [(source, v[3]) for source, v in by_source.items()]
    texts.append(("man pages", accuracy.man_pages()))
    for source, lines in texts:
        simp = opencc_lines(lines, "tw2s")
        row = []
        for config in ("s2t", "s2tw", "s2twp"):
            back = opencc_lines(simp, config)
            same = total = 0
            for t, s, b in zip(lines, simp, back):
                if len(s) != len(t) or len(b) != len(t):
                    continue
                for i, ch in enumerate(s):
                    if ch in ambiguous and t[i] in ambiguous[ch] and gen_b2g.gb_code(ch):
                        total += 1
                        same += b[i] == t[i]
            row.append("%s %.2f%%" % (config, 100.0 * same / max(1, total)))
        print("%-12s %6d positions; OpenCC gives the text back: %s" % (source, total, ", ".join(row)))


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else "stats"
    try:
        run(what)
    except FetchError as e:
        sys.exit("corpus: %s" % e)


def run(what):
    if what == "sources":
        for name, version, licence in versions():
            print("%-24s %-24s %s" % (name, version, licence))
        print("checksum of the training packages (in the header of QZB2G.TAB): %s" % digest())
        return
    fetch()
    if what == "fetch":
        return
    docs = documents()
    by_source = {}
    for source, doc, lines, _ in docs:
        s = by_source.setdefault(source, [0, 0, 0, []])
        s[0] += 1
        s[1] += len(lines)
        s[2] += sum(len(HAN.findall(l)) for l in lines)
        s[3] += lines
    if what == "stats":
        for source, (nd, nl, nh, _) in by_source.items():
            print("%-12s %5d documents %7d lines %8d Han characters" % (source, nd, nl, nh))
    elif what == "machine":
        machine_check(by_source)

if __name__ == "__main__":
    main()
