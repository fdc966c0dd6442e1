"""qzdbcs decode --mime against Python's email package (email.header's
decode_header and make_header, and the parser of email.policy.default)
and nkf -m, on headers made of real man-page text in the charsets mail
uses."""
import base64
import email
import email.header
import email.policy
import shutil
import subprocess

import mailtext
import tooltest
from tooltest import ToolCase, run

# Charset label, Python codec for making the words, codec the label is read
# with (mail readers take gb2312, big5, shift_jis and euc-kr labels for
# their code-page supersets), language of the text.
CHARSETS = [
    ("UTF-8", "utf-8", "utf-8", "ja"),
    ("ISO-2022-JP", "iso2022_jp", "iso2022_jp", "ja"),
    ("EUC-JP", "euc_jp", "euc_jp", "ja"),
    ("Shift_JIS", "shift_jis", "cp932", "ja"),
    ("GB2312", "gb2312", "gbk", "zh_CN"),
    ("Big5", "big5", "cp950", "zh_TW"),
    ("utf-8", "utf-8", "utf-8", "zh_CN"),
]


def some(items, keep=1):
    items = list(items)
    return items if not tooltest.ARGS.runner else items[:keep]


def q_encode(data):
    out = []
    for b in data:
        c = chr(b)
        if c == " ":
            out.append("_")
        elif c.isalnum() and b < 0x80:
            out.append(c)
        else:
            out.append("=%02X" % b)
    return "".join(out)


def encoded_words(text, label, codec, encoding, chars_per_word=12):
    """text as encoded words of chars_per_word characters each (every word
    whole characters, ISO-2022-JP words ending in ASCII, as RFC 2047 asks)."""
    words = []
    for i in range(0, len(text), chars_per_word):
        data = text[i:i + chars_per_word].encode(codec)
        payload = base64.b64encode(data).decode() if encoding == "B" else q_encode(data)
        words.append(f"=?{label}?{encoding}?{payload}?=")
    return words


def real_lines(language, codec, reading_codec, count=40):
    """Lines of real text with characters beyond ASCII that codec encodes
    and reading_codec reads back the same."""
    lines = []
    for _, page in mailtext.whole_files(language, codec, 20, min_chars=500):
        for line in page.splitlines():
            line = line.strip()
            if len(line) < 8 or line.startswith(".") or not any(ord(c) > 0x2000 for c in line):
                continue
            if line.encode(codec).decode(reading_codec) != line:
                continue
            lines.append(line)
            if len(lines) == count:
                return lines
    return lines


def email_header_reading(value):
    """A header value as email.header decodes it."""
    return str(email.header.make_header(email.header.decode_header(value)))


def python_reading(raw):
    """Each header field as Python's email parser gives it: name, decoded value."""
    message = email.message_from_bytes(raw, policy=email.policy.default)
    return [(name, str(value)) for name, value in message.items()]


class RealHeaders(ToolCase):
    def headers(self, label, codec, reading, language, encoding, fold):
        fields, texts, values = [], [], []
        for n, line in enumerate(real_lines(language, codec, reading)):
            words = encoded_words(line, label, codec, encoding)
            joiner = "\n " if fold else " "
            name = ("Subject", "X-Note", "Comments")[n % 3]
            # Words alone, and words among plain text.
            value = joiner.join(words) if n % 2 == 0 else f"Re: [{n}] " + joiner.join(words) + " (a=b 1+1=2)"
            fields.append(f"{name}: {value}\n")
            values.append(value)
            texts.append((name, line if n % 2 == 0 else f"Re: [{n}] {line} (a=b 1+1=2)"))
        self.assertEqual([email_header_reading(v) for v in values], [t for _, t in texts])
        return "".join(fields), texts

    def test_against_pythons_email_parser(self):
        for label, codec, reading, language in some(CHARSETS):
            for encoding in some(("B", "Q")):
                for fold in some((False, True)):
                    with self.subTest(charset=label, encoding=encoding, fold=fold):
                        header, texts = self.headers(label, codec, reading, language, encoding, fold)
                        raw = header.encode("ascii")
                        self.assertEqual(python_reading(raw), texts)  # the reference reads them so
                        status, out, err = run("decode", "--mime", self.write("h.txt", raw))
                        self.assertEqual(status, 0, err)
                        expected = "".join(f"{name}: {value}\n" for name, value in texts)
                        self.assertEqual(out.decode("utf-8"), expected)

    def test_against_nkf(self):
        if shutil.which("nkf") is None:
            self.skipTest("nkf is not installed (scripts/install-deps.sh)")
        for label, codec, reading, language in some(c for c in CHARSETS if c[1] in ("iso2022_jp", "utf-8")):
            if language != "ja":
                continue
            for encoding in some(("B",)):
                with self.subTest(charset=label, encoding=encoding):
                    # nkf joins words across a fold but does not unfold
                    # other lines: folds between words only.
                    header, _ = self.headers(label, codec, reading, language, encoding, True)
                    raw = header.encode("ascii")
                    nkf = subprocess.run(["nkf", "-w", "-m", "--no-best-fit-chars"], input=raw,
                                         capture_output=True, check=True).stdout
                    status, out, err = run("decode", "--mime", self.write("h.txt", raw))
                    self.assertEqual(status, 0, err)
                    self.assertEqual(out.decode("utf-8"), nkf.decode("utf-8"))

    def test_output_in_another_coding(self):
        lines = real_lines("zh_CN", "gb2312", "gb2312", 10)
        header = "".join(f"Subject: {' '.join(encoded_words(l, 'UTF-8', 'utf-8', 'B'))}\n" for l in lines)
        for to, codec in some((("gb2312", "gb2312"), ("gb18030", "gb18030"), ("hz", "hz"))):
            with self.subTest(to=to):
                status, out, err = run("decode", "--mime", "-t", to, self.write("h.txt", header.encode()))
                self.assertEqual(status, 0, err)
                self.assertEqual(out.decode(codec), "".join(f"Subject: {l}\n" for l in lines))
        status, out, err = run("decode", "--mime", "-c", "eucjp", self.write("h.txt", "S: =?utf-8?q?=E6=97=A5?=\n".encode()))
        self.assertEqual((status, out), (0, "S: 日\n".encode("euc_jp")), err)


class WhatUsersMeet(ToolCase):
    def decode(self, text, *args):
        return run("decode", "--mime", *args, stdin=text.encode("latin-1") if isinstance(text, str) else text)

    def test_text_outside_words_is_kept(self):
        for text in ("Subject: a=b 1+1=2\n", "Subject: a=?b c\n", "Subject: =? =?= ?=\n",
                     "Subject: 50% =?off\n", "X: caf\xe9 =?\n"):
            with self.subTest(text=text):
                status, out, err = self.decode(text)
                self.assertEqual((status, out), (0, text.encode("latin-1")), err)

    def test_the_forms_mail_readers_decode(self):
        cases = [
            # Folded lines are unfolded.
            ("Subject: one\r\n two\r\n\tthree\r\n", "Subject: one two\tthree\r\n"),
            # White space between adjacent words goes, also across a fold.
            ("S: =?utf-8?q?a?= =?utf-8?q?b?=\n =?utf-8?q?c?= d\n", "S: abc d\n"),
            # "_" is a space in Q.
            ("S: =?iso-8859-1?q?caf=E9_au_lait?=\n", "S: café au lait\n"),
            # Each word by its own charset.
            ("S: =?GB2312?B?1tDOxA==?= =?Big5?B?pKSk5Q==?= =?utf-8?B?5Lit5paH?= "
             "=?ISO-8859-1?Q?=E9?=\n", "S: 中文中文中文é\n"),
            ("S: =?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=\n", "S: 日本語\n"),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                status, out, err = self.decode(text)
                self.assertEqual((status, out.decode("utf-8")), (0, expected), err)
                self.assertEqual(python_reading(text.encode()),
                                 [tuple(expected.rstrip("\r\n").split(": ", 1))])
        # A character cut between two words of one charset is joined (Python's
        # parser decodes each word alone and loses it).
        status, out, err = self.decode("S: =?utf-8?q?=E6=97?= =?utf-8?q?=A5?=\n")
        self.assertEqual((status, out.decode("utf-8")), (0, "S: 日\n"), err)

    def test_bad_words_stay_and_are_reported(self):
        for text, reason in (("S: =?x-unknown?q?a?= ok\n", "unknown charset"),
                             ("S: =?utf-8?b?!!!!?=\n", "bad B"),
                             ("S: =?utf-8?q?=FF?=\n", "not text of its charset"),
                             ("S: =?utf-8?q?=E6=97?=\n", "ends inside a character")):
            with self.subTest(text=text):
                status, out, err = self.decode(text)
                self.assertEqual((status, out.decode()), (1, text))
                self.assertIn("byte offset 3", err)
                self.assertIn(reason, err)
        status, out, err = self.decode("S: =?utf-8?q?=E6=97=A5?=\n", "-t", "iso-8859-1")
        self.assertEqual((status, out), (1, b"S: =?utf-8?q?=E6=97=A5?=\n"))
        self.assertIn("output coding does not have", err)

    def test_body_is_not_header_text(self):
        text = ("From a@b Mon Jan  1 00:00:00 2024\nSubject: =?utf-8?q?=E6=97=A5?=\n\n"
                "body =?utf-8?q?=E6=97=A5?=\n indented\n\n"
                "From c@d Mon Jan  1 00:00:00 2024\nSubject: =?utf-8?q?=E6=9C=AC?=\n\nx\n")
        status, out, err = self.decode(text)
        self.assertEqual(status, 0, err)
        self.assertEqual(out.decode(), text.replace("Subject: =?utf-8?q?=E6=97=A5?=", "Subject: 日")
                                           .replace("Subject: =?utf-8?q?=E6=9C=AC?=", "Subject: 本"))

    def test_options(self):
        self.assertEqual(self.decode("x\n", "-t", "no-such-coding")[0], 2)
        self.assertEqual(self.decode("x\n", "-t", "utf-16le")[0], 2)


class LongLines(ToolCase):
    def test_a_long_header_line_in_pieces(self):
        word = "=?utf-8?b?5pel5pys6Kqe?= "
        line = "Subject: " + word * 200_000 + "end\n"
        status, out, err = run("decode", "--mime", stdin=line.encode())
        self.assertEqual(status, 0, err)
        self.assertEqual(out.decode(), "Subject: " + "日本語" * 200_000 + " end\n")


if __name__ == "__main__":
    tooltest.main()
