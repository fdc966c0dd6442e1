"""The Python module against Python's own codecs, on real text and over
whole tables; the error conventions; incremental use at every split point;
threads."""
import codecs
import concurrent.futures
import random

import pytest

import qzdbcs
from realtext import encodable_lines, pages

# Our coding -> Python's codec of the same mapping, and the language of the
# real text to try it on.
CODINGS = [
    ("GB2312", "gb2312", "zh_CN"),
    ("GBK", "gbk", "zh_CN"),
    ("GB18030", "gb18030", "zh_CN"),
    ("HZ", "hz", "zh_CN"),
    ("BIG5", "big5", "zh_TW"),
    ("CP950", "cp950", "zh_TW"),
    ("BIG5-HKSCS", "big5hkscs", "zh_TW"),
    ("SHIFT_JIS", "shift_jis", "ja"),
    ("CP932", "cp932", "ja"),
    ("EUC-JP", "euc_jp", "ja"),
    ("ISO-2022-JP", "iso2022_jp", "ja"),
    ("EUC-KR", "euc_kr", "ko"),
    ("CP949", "cp949", "ko"),
]

_texts = {}


def text_for(codec, language):
    key = (codec, language)
    if key not in _texts:
        _texts[key] = encodable_lines(pages(language, 600_000), codec)
    return _texts[key]


def test_codings_are_listed_with_their_aliases():
    names = qzdbcs.codings()
    for name, _, _ in CODINGS:
        assert name in names
    for name in names:
        for alias in qzdbcs.aliases(name) + [name.lower()]:
            assert qzdbcs._native.canonical(alias) == name, alias
    with pytest.raises(LookupError):
        qzdbcs.decode(b"abc", "no-such-coding")


@pytest.mark.parametrize("name,codec,language", CODINGS)
def test_real_text_decodes_and_encodes_as_python_does(name, codec, language):
    text = text_for(codec, language)
    assert len(text) > 10_000, "too little real text for " + name
    data = text.encode(codec)
    # What the bytes say (Python's cp932 writes U+301C as 81 60, which
    # reads back as U+FF5E: compare with the reading, not the source).
    decoded = data.decode(codec)
    assert qzdbcs.decode(data, name) == decoded
    assert qzdbcs.encode(decoded, name) == decoded.encode(codec)
    assert qzdbcs.convert(data, name, "UTF-8") == decoded.encode("utf-8")


def two_byte_characters(codec):
    """Every two-byte sequence Python's codec decodes to a character that no
    other sequence decodes to and that encodes back to the same bytes (the
    one-to-one part of the table), private-use characters left out."""
    by_char = {}
    for lead in range(0x81, 0x100):
        for trail in range(0x40, 0x100):
            raw = bytes((lead, trail))
            try:
                char = raw.decode(codec)
            except UnicodeDecodeError:
                continue
            if len(char) == 1 and not 0xE000 <= ord(char) < 0xF900:
                by_char.setdefault(char, []).append(raw)
    return sorted((raws[0], char) for char, raws in by_char.items()
                  if len(raws) == 1 and char.encode(codec) == raws[0])


@pytest.mark.parametrize("name,codec", [(n, c) for n, c, _ in CODINGS if c not in ("hz", "iso2022_jp")])
def test_every_two_byte_character_round_trips(name, codec):
    chars = two_byte_characters(codec)
    assert len(chars) > 5000
    raw = b"\n".join(r for r, _ in chars)
    text = "\n".join(c for _, c in chars)
    assert qzdbcs.decode(raw, name) == text
    assert qzdbcs.encode(text, name) == raw


# Python's str keeps each text in the narrowest of three kinds, and two
# strs of different kinds never compare equal: equality with Python's own
# decoding also checks the kind.
KIND_CASES = [
    ("GBK", "gbk", "plain ASCII\n" * 3),
    ("GB2312", "gb2312", "¤§¨é and ASCII"),        # Latin-1: one byte a character
    ("GB2312", "gb2312", "中文 and é"),
    ("GB18030", "gb18030", "\U00020000 四字节 \U0010FFFF x"),  # beyond the BMP
    ("BIG5-HKSCS", "big5hkscs", "\U00020021\u00ca\u0304 香港"),
    ("GBK", "gbk", ""),
]


@pytest.mark.parametrize("name,codec,text", KIND_CASES)
@pytest.mark.parametrize("blocks", [0, 3])  # short, and past several blocks
def test_whole_texts_decode_into_the_kind_python_makes(name, codec, text, blocks):
    data = text.encode(codec)
    if blocks and data:
        data *= blocks * qzdbcs._native.DECODE_BLOCK // len(data) + 1
    expected = data.decode(codec)
    for given in (data, bytearray(data), memoryview(data)):
        assert qzdbcs.decode(given, name) == expected
    decoder = qzdbcs.Decoder(name)
    assert decoder.decode(data, final=True) == expected
    assert qzdbcs.encode(expected, name) == expected.encode(codec)


@pytest.mark.parametrize("name,codec", [("GBK", "gbk"), ("SHIFT_JIS", "shift_jis"),
                                        ("EUC-JP", "euc_jp"), ("HZ", "hz"),
                                        ("ISO-2022-JP", "iso2022_jp")])
def test_characters_across_the_converters_blocks(name, codec):
    # Whole texts go through the converter in blocks; a character (or an
    # escape) cut by a block's end is completed from the next block.
    text = "日本語の文章、中文。" * 3
    for shift in range(4):
        padded = "x" * (qzdbcs._native.DECODE_BLOCK - shift) + text
        padded = "".join(c for c in padded if _encodes(c, codec)) * 3
        data = padded.encode(codec)
        assert qzdbcs.decode(data, name) == data.decode(codec), shift


@pytest.mark.parametrize("name,codec,text", [
    ("GB18030", "gb18030", "\U00020000中"),            # a surrogate pair cut by a block's end
    ("BIG5-HKSCS", "big5hkscs", "\u00ca\u0304香"),     # a letter that waits for its mark
    ("ISO-2022-JP", "iso2022_jp", "日本"),
    ("HZ", "hz", "中文~"),
])
def test_characters_across_the_encoders_blocks(name, codec, text):
    # Whole strs go through the converter in blocks of UTF-16 units.
    units = qzdbcs._native.ENCODE_BLOCK // 2
    for shift in range(4):
        padded = ("x" * (units - shift) + text) * 3
        assert qzdbcs.encode(padded, name) == padded.encode(codec), shift
        assert qzdbcs.encode(padded + "\udc80", name, "ignore") == padded.encode(codec), shift


@pytest.mark.parametrize("at", [qzdbcs._native.DECODE_BLOCK - 1, qzdbcs._native.DECODE_BLOCK, 40_001])
def test_bad_bytes_far_into_a_text(at):
    data = b"a" * at + b"\xd6\x7f" + "中文".encode("gbk") * 10_000
    with pytest.raises(UnicodeDecodeError) as caught:
        qzdbcs.decode(data, "GBK")
    assert (caught.value.start, caught.value.end) == (at, at + 1)
    replaced = qzdbcs.decode(data, "GBK", "replace")
    assert replaced == "a" * at + "\ufffd\x7f" + "中文" * 10_000
    assert qzdbcs.decode(data, "GBK", "ignore") == replaced.replace("\ufffd", "")
    # Fed a byte at a time around the bad one, the same text.
    decoder = qzdbcs.Decoder("GBK", "replace")
    pieces = [decoder.decode(data[:at - 2])]
    pieces += [decoder.decode(data[i:i + 1]) for i in range(at - 2, at + 4)]
    pieces.append(decoder.decode(data[at + 4:], final=True))
    assert "".join(pieces) == replaced


# ---- errors ------------------------------------------------------------

ERROR_CASES = [
    # coding, bytes, first bad byte, end of the bad sequence
    ("GB2312", b"a\xa1\nb", 1, 2),       # a lead byte before a newline takes nothing with it
    ("GBK", b"abc\x81\x30def", 3, 4),
    ("SHIFT_JIS", b"x\x81\x20y", 1, 2),
    ("EUC-KR", b"\xb0\xa1\xff", 2, 3),
]


@pytest.mark.parametrize("coding,data,start,end", ERROR_CASES)
def test_strict_decoding_raises_at_the_bad_bytes(coding, data, start, end):
    with pytest.raises(UnicodeDecodeError) as caught:
        qzdbcs.decode(data, coding)
    assert (caught.value.start, caught.value.end) == (start, end)
    assert caught.value.object == data


@pytest.mark.parametrize("coding,data,start,end", ERROR_CASES)
def test_replace_ignore_and_handlers_decode_the_rest(coding, data, start, end):
    good_before = data[:start].decode("ascii", "ignore") if coding != "EUC-KR" else "가"
    replaced = qzdbcs.decode(data, coding, "replace")
    ignored = qzdbcs.decode(data, coding, "ignore")
    escaped = qzdbcs.decode(data, coding, "backslashreplace")
    assert replaced.startswith(good_before) and "\ufffd" in replaced
    assert "\ufffd" not in ignored and len(ignored) == len(replaced) - replaced.count("\ufffd")
    assert "\\x%02x" % data[start] in escaped
    # Nothing after the bad sequence is lost.
    assert replaced.replace("\ufffd", "") == ignored


def test_strict_encoding_raises_at_the_character():
    text = "中文\u00e7x"  # ç has no GB2312 code (é has, among the pinyin letters)
    with pytest.raises(UnicodeEncodeError) as caught:
        qzdbcs.encode(text, "GB2312")
    assert (caught.value.start, caught.value.end) == (2, 3)
    assert caught.value.object == text
    assert qzdbcs.encode(text, "GB2312", "replace") == "中文".encode("gb2312") + b"?x"
    assert qzdbcs.encode(text, "GB2312", "ignore") == "中文".encode("gb2312") + b"x"
    assert qzdbcs.encode(text, "GB2312", "xmlcharrefreplace") == "中文".encode("gb2312") + b"&#231;x"


# ---- incremental -------------------------------------------------------

MIXED = "Ａ中文a\n かなカナ ｶﾅ 한국어 𠀋 ~\\ end"


@pytest.mark.parametrize("name,codec", [("GB18030", "gb18030"), ("SHIFT_JIS", "shift_jis"),
                                        ("EUC-JP", "euc_jp"), ("CP949", "cp949"),
                                        ("ISO-2022-JP", "iso2022_jp"), ("HZ", "hz"),
                                        ("UTF-16LE", "utf-16-le"), ("UTF-8", "utf-8")])
def test_decoder_at_every_split_point(name, codec):
    text = "".join(c for c in MIXED if _encodes(c, codec))
    data = text.encode(codec)
    for cut in range(len(data) + 1):
        decoder = qzdbcs.Decoder(name)
        assert decoder.decode(data[:cut]) + decoder.decode(data[cut:], final=True) == text, cut


@pytest.mark.parametrize("name,codec", [("GB18030", "gb18030"), ("ISO-2022-JP", "iso2022_jp"),
                                        ("HZ", "hz"), ("BIG5", "big5")])
def test_encoder_at_every_split_point(name, codec):
    text = "".join(c for c in MIXED if _encodes(c, codec))
    whole = qzdbcs.encode(text, name)
    assert whole.decode(codec) == text
    for cut in range(len(text) + 1):
        encoder = qzdbcs.Encoder(name)
        data = encoder.encode(text[:cut]) + encoder.encode(text[cut:], final=True)
        assert data.decode(codec) == text, cut


def _encodes(char, codec):
    try:
        char.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def test_truncated_input_is_an_error_only_when_final():
    decoder = qzdbcs.Decoder("GBK")
    assert decoder.decode(b"a\xd6") == "a"
    with pytest.raises(UnicodeDecodeError) as caught:
        decoder.decode(b"", final=True)
    assert caught.value.object[caught.value.start:caught.value.end] == b"\xd6"


@pytest.mark.parametrize("cut", [1, 2])
def test_handlers_see_a_sequence_begun_in_an_earlier_chunk(cut):
    # 0x7F is no GBK trail, so the lead 0xD6 (from the chunk before) is bad.
    data = b"a\xd6\x7fb"
    decoder = qzdbcs.Decoder("GBK", "backslashreplace")
    text = decoder.decode(data[:cut]) + decoder.decode(data[cut:], final=True)
    assert text == qzdbcs.decode(data, "GBK", "backslashreplace")
    decoder = qzdbcs.Decoder("GBK", "backslashreplace")
    assert decoder.decode(b"a\xd6") + decoder.decode(b"", final=True) == "a\\xd6"


def test_registered_codecs():
    qzdbcs.register()
    info = codecs.lookup("qzdbcs-gbk")
    assert "中文".encode("qzdbcs-gbk") == "中文".encode("gbk")
    assert "中文".encode("gbk").decode("qzdbcs-gbk") == "中文"
    assert codecs.lookup("qzdbcs_shift_jis").name.startswith("qzdbcs-")
    decoder = info.incrementaldecoder()
    data = "中文".encode("gbk")
    assert decoder.decode(data[:1]) + decoder.decode(data[1:], final=True) == "中文"
    with pytest.raises(LookupError):
        codecs.lookup("qzdbcs-no-such")


def test_gb_to_big5_goes_the_direct_way():
    gb = "中文".encode("gb2312")
    assert qzdbcs.convert(gb, "GB2312", "BIG5") == "中文".encode("big5")
    assert qzdbcs.convert("中文".encode("big5"), "BIG5", "GB2312") == gb


def test_detect_names_the_coding_of_real_text():
    text = text_for("gbk", "zh_CN")[:4000]
    ranked = qzdbcs.detect(text.encode("gbk"))
    assert ranked and ranked[0][0] in ("GB2312", "GBK", "GB18030")
    assert all(0.0 <= c <= 1.0 for _, c in ranked)
    assert qzdbcs.detect(b"") == []


def test_threads_give_the_same_results():
    text = text_for("cp932", "ja")
    data = text.encode("cp932")
    chunks = [data[i:i + 65536] for i in range(0, len(data), 65536)]
    expected = [qzdbcs.decode(c, "CP932", "replace") for c in chunks]
    rng = random.Random(7)
    order = [rng.randrange(len(chunks)) for _ in range(400)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda i: (i, qzdbcs.decode(chunks[i], "CP932", "replace")), order))
    for i, got in results:
        assert got == expected[i]


def test_threads_encode_and_decode_at_once():
    # Each thread keeps its own converters and buffers: texts of several
    # codings and both directions, long enough to run without the lock.
    jobs = []
    for name, codec, language in [("GBK", "gbk", "zh_CN"), ("BIG5", "big5", "zh_TW"),
                                  ("EUC-JP", "euc_jp", "ja"), ("HZ", "hz", "zh_CN")]:
        text = text_for(codec, language)[:200_000]
        jobs.append((name, text, text.encode(codec)))
    rng = random.Random(11)
    order = [rng.randrange(len(jobs)) for _ in range(200)]

    def run(i):
        name, text, data = jobs[i]
        return qzdbcs.decode(data, name) == text and qzdbcs.encode(text, name) == data

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        assert all(pool.map(run, order))


@pytest.mark.parametrize("coding,data", [
    ("GBK", "中文".encode("gbk") + b"\xd6\x7f" + "字".encode("gbk") + b"\xff\x81"),
    ("EUC-JP", "日本".encode("euc_jp") + b"\x8f\xa2" + b"x\x8e\x20" + "語".encode("euc_jp")),
    ("SHIFT_JIS", "漢字".encode("shift_jis") + b"\x81\x20\xa0" + "かな".encode("shift_jis") + b"\x82"),
])
def test_handlers_give_the_same_text_at_every_split_point(coding, data):
    whole = qzdbcs.decode(data, coding, "backslashreplace")
    for cut in range(len(data) + 1):
        decoder = qzdbcs.Decoder(coding, "backslashreplace")
        assert decoder.decode(data[:cut]) + decoder.decode(data[cut:], final=True) == whole, cut
