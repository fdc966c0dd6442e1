#!/usr/bin/env python3
"""Speed of the Python module against Python's own codecs (decode, encode)
and of qzdbcs.detect against charset-normalizer and uchardet (its C
library through ctypes), on real text from Debian's man pages.

    PYTHONPATH=build/native/python /usr/bin/python3 bench/bench_python.py

Prints one row per job: MB/s of each and the ratio; the outputs are
compared before they are timed. Each round runs ours and Python's once,
one after the other, so that both see the same load; the figures are the
medians of the rounds (--repeat). --jobs picks some of decode, pieces
(decoding the same text cut at line ends into pieces of about 1 KB and
64 KB, each decoded by itself), encode, detect."""
import argparse
import ctypes
import ctypes.util
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "python", "tests"))
import qzdbcs  # noqa: E402
from realtext import encodable_lines, pages  # noqa: E402

CODINGS = [
    ("GB2312", "gb2312", "zh_CN"), ("GBK", "gbk", "zh_CN"), ("GB18030", "gb18030", "zh_CN"),
    ("BIG5", "big5", "zh_TW"), ("CP950", "cp950", "zh_TW"), ("BIG5-HKSCS", "big5hkscs", "zh_TW"),
    ("SHIFT_JIS", "shift_jis", "ja"), ("CP932", "cp932", "ja"), ("EUC-JP", "euc_jp", "ja"),
    ("ISO-2022-JP", "iso2022_jp", "ja"), ("EUC-KR", "euc_kr", "ko"), ("CP949", "cp949", "ko"),
    ("HZ", "hz", "zh_CN"),
]


def medians(functions, repeat):
    """Median seconds of each function over `repeat` interleaved rounds."""
    times = [[] for _ in functions]
    for _ in range(repeat):
        for function, kept in zip(functions, times):
            start = time.perf_counter()
            function()
            kept.append(time.perf_counter() - start)
    return [statistics.median(t) for t in times]


def uchardet_detector():
    path = ctypes.util.find_library("uchardet")
    if not path:
        return None
    lib = ctypes.CDLL(path)
    lib.uchardet_new.restype = ctypes.c_void_p
    lib.uchardet_handle_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.uchardet_data_end.argtypes = [ctypes.c_void_p]
    lib.uchardet_get_charset.argtypes = [ctypes.c_void_p]
    lib.uchardet_get_charset.restype = ctypes.c_char_p
    lib.uchardet_delete.argtypes = [ctypes.c_void_p]

    def detect(data):
        d = lib.uchardet_new()
        lib.uchardet_handle_data(d, data, len(data))
        lib.uchardet_data_end(d)
        name = lib.uchardet_get_charset(d)
        lib.uchardet_delete(d)
        return name
    return detect


def cut_at_lines(text, codec, size):
    """The text in pieces of whole lines, each about size bytes in codec."""
    pieces, lines, length = [], [], 0
    for line in text.splitlines(keepends=True):
        lines.append(line)
        length += len(line.encode(codec))
        if length >= size:
            pieces.append("".join(lines))
            lines, length = [], 0
    if lines:
        pieces.append("".join(lines))
    return pieces


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=11, help="rounds (default 11)")
    parser.add_argument("--jobs", default="decode,pieces,encode,detect", help="comma-separated jobs")
    args = parser.parse_args()
    jobs = set(args.jobs.split(","))
    print(f"machine: {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; python {sys.version.split()[0]}")
    print(f"{'job':28} {'qzdbcs MB/s':>12} {'python MB/s':>12} {'ratio':>7}")
    for name, codec, language in CODINGS:
        # What the bytes say: encoding is timed on the text they read back
        # to (Python's cp932 writes U+301C as 81 60, which reads as U+FF5E).
        data = encodable_lines(pages(language, 3_000_000), codec).encode(codec)
        text = data.decode(codec)
        mb = len(data) / 1e6
        if "decode" in jobs:
            assert qzdbcs.decode(data, name) == text, name  # the same work, checked first
            ours, theirs = medians([lambda: qzdbcs.decode(data, name), lambda: data.decode(codec)],
                                   args.repeat)
            print(f"{'decode ' + name:28} {mb / ours:12.0f} {mb / theirs:12.0f} {theirs / ours:7.1f}")
        if "pieces" in jobs:
            for size in (1024, 65536):
                pieces = [p.encode(codec) for p in cut_at_lines(text, codec, size)]
                piece_mb = sum(len(p) for p in pieces) / 1e6
                assert [qzdbcs.decode(p, name) for p in pieces] == [p.decode(codec) for p in pieces]
                ours, theirs = medians([lambda: [qzdbcs.decode(p, name) for p in pieces],
                                        lambda: [p.decode(codec) for p in pieces]], args.repeat)
                job = f"decode {name} {size // 1024} KB"
                print(f"{job:28} {piece_mb / ours:12.0f} {piece_mb / theirs:12.0f} {theirs / ours:7.1f}")
        if "encode" in jobs:
            assert qzdbcs.encode(text, name) == text.encode(codec), name
            ours, theirs = medians([lambda: qzdbcs.encode(text, name), lambda: text.encode(codec)],
                                   args.repeat)
            print(f"{'encode ' + name:28} {mb / ours:12.0f} {mb / theirs:12.0f} {theirs / ours:7.1f}")
    if "detect" not in jobs:
        return

    try:
        import charset_normalizer
    except ImportError:
        charset_normalizer = None
    uchardet = uchardet_detector()
    samples = [encodable_lines(pages(lang, 200_000), codec).encode(codec)
               for _, codec, lang in CODINGS if codec not in ("hz", "iso2022_jp")]
    total = sum(len(s) for s in samples) / 1e6
    peers = [lambda: [qzdbcs.detect(s) for s in samples]]
    if uchardet:
        peers.append(lambda: [uchardet(s) for s in samples])
    times = medians(peers, 3)
    ours = times[0]
    print(f"{'detect (qzdbcs)':28} {total / ours:12.1f}")
    if uchardet:
        print(f"{'detect (uchardet)':28} {total / times[1]:12.1f} {'':12} {times[1] / ours:7.1f}")
    if charset_normalizer:
        t = medians([lambda: [charset_normalizer.from_bytes(s).best() for s in samples]], 1)[0]
        print(f"{'detect (charset-normalizer)':28} {total / t:12.1f} {'':12} {t / ours:7.1f}")


if __name__ == "__main__":
    main()
