#!/usr/bin/env python3
"""The training text's readers against independent references.

    python3 tools/gen_b2g/test_corpus.py

  * the .mo reader against Python's gettext on every catalog of the
    LibreOffice package, and on catalogs written here in both byte orders
    (with plural forms, and cut short);
  * the documents: no line twice, none from the system's message catalogs,
    the held-out folds a partition.
"""
import gettext
import io
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402


def fetch_or_skip():
    """The packages of the training text, or a skip where they cannot be had
    (check.sh then says so loudly)."""
    try:
        corpus.fetch(quiet=True)
    except corpus.FetchError as e:
        raise unittest.SkipTest(str(e))


def write_mo(entries, order="<"):
    """A .mo catalog of (msgid, msgstr) byte strings, as msgfmt lays it out."""
    entries = sorted(entries)
    n = len(entries)
    originals = 28
    translations = originals + 8 * n
    data_at = translations + 8 * n
    blob = b""
    otable, ttable = b"", b""
    for msgid, _ in entries:
        otable += struct.pack(order + "2I", len(msgid), data_at + len(blob))
        blob += msgid + b"\0"
    for _, msgstr in entries:
        ttable += struct.pack(order + "2I", len(msgstr), data_at + len(blob))
        blob += msgstr + b"\0"
    header = struct.pack(order + "7I", 0x950412DE, 0, n, originals, translations, 0, 0)
    return header + otable + ttable + blob


def gettext_translations(data):
    """The translated strings as Python's gettext reads them, header left out."""
    cat = gettext.GNUTranslations(io.BytesIO(data))
    out = []
    for key, value in cat._catalog.items():
        msgid = key[0] if isinstance(key, tuple) else key
        if msgid == "":
            continue
        out.append(value)
    return out


ENTRIES = [
    (b"", b"Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=1; plural=0;\n"),
    (b"Open", "開啟".encode()),
    (b"Save", "儲存".encode()),
    (b"%d file\0%d files", "%d 個檔案".encode()),
]


class MoReader(unittest.TestCase):
    def test_both_byte_orders(self):
        for order in "<>":
            with self.subTest(order=order):
                got = corpus.mo_translations(write_mo(ENTRIES, order))
                self.assertEqual(sorted(got), sorted(["開啟", "儲存", "%d 個檔案"]))
                self.assertEqual(sorted(got),
                                 sorted(gettext_translations(write_mo(ENTRIES, order))))

    def test_count_is_read_after_the_revision(self):
        # Revision 0 and a count of 3: a reader that took the revision for
        # the count would find nothing.
        data = write_mo(ENTRIES)
        self.assertEqual(struct.unpack_from("<2I", data, 4), (0, 4))
        self.assertEqual(len(corpus.mo_translations(data)), 3)

    def test_bad_catalogs_are_refused(self):
        good = write_mo(ENTRIES)
        cases = [("not a catalog", b"\x00" * 40),
                 ("too short", good[:12]),
                 ("cut short", good[:-10]),
                 ("unknown major revision", good[:4] + struct.pack("<I", 2 << 16) + good[8:])]
        for name, data in cases:
            with self.subTest(name), self.assertRaises((ValueError, struct.error)):
                corpus.mo_translations(data)

    def test_libreoffice_catalogs_match_gettext(self):
        fetch_or_skip()
        name, version, _ = next(p for p in corpus.PACKAGES if p[0] == "libreoffice-l10n-zh-tw")
        root = corpus.package_dir(name, version)
        catalogs = 0
        for dirpath, _, files in sorted(os.walk(root)):
            for fn in sorted(files):
                if fn.endswith(".mo"):
                    data = corpus.read_bytes(os.path.join(dirpath, fn))
                    with self.subTest(catalog=fn):
                        # gettext keeps one string per plural form; so do we.
                        got = corpus.mo_translations(data)
                        self.assertEqual(sorted(set(got)), sorted(set(gettext_translations(data))))
                        self.assertGreater(len(got), 0)
                    catalogs += 1
        self.assertGreater(catalogs, 20)


class Documents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        fetch_or_skip()
        cls.docs = corpus.documents()

    def test_every_line_once(self):
        lines = [l for _, _, ls, _ in self.docs for l in ls]
        self.assertEqual(len(lines), len(set(lines)))

    def test_nothing_from_the_system_catalogs(self):
        for _, doc, _, _ in self.docs:
            self.assertNotIn("/usr/share/locale", doc)
        self.assertTrue(all(not p.startswith("/usr/share/locale")
                            for p in (corpus.cache_dir(), corpus.FORTUNES)))

    def test_folds_partition_the_documents(self):
        names = [d for _, d, _, _ in self.docs]
        self.assertEqual(len(names), len(set(names)))
        held = [sum(corpus.held_out(d, 5, f) for f in range(5)) for d in names]
        self.assertEqual(set(held), {1})
        self.assertFalse(any(corpus.held_out(d, 0, 0) for d in names))

    def test_every_source_has_text(self):
        sources = {s for s, _, _, _ in self.docs}
        self.assertEqual(sources, {"firefox", "thunderbird", "libreoffice", "libreoffice-help",
                                   "libchewing", "fortunes-zh"})


if __name__ == "__main__":
    unittest.main()
