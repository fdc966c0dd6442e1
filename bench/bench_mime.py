#!/usr/bin/env python3
"""Whole-command speed of `qzdbcs decode --mime` against `nkf -w -m` on mail
headers made of real man-page text (manpages-ja): header lines of encoded
words in ISO-2022-JP (B and Q) and UTF-8 (B), folded as mailers fold
them, among plain lines, at several sizes. Prints the medians of a few runs
and the ratio, with the machine's load, and whether the two outputs agree.

    python3 bench/bench_mime.py [--tool build/native/bin/qzdbcs] [--sizes 1,16,64]
"""
import argparse
import base64
import glob
import gzip
import os
import statistics
import subprocess
import tempfile
import time


def real_lines(limit=20000):
    lines = []
    for path in sorted(glob.glob("/usr/share/man/ja/man*/*.gz")):
        with gzip.open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        for line in text.splitlines():
            line = line.strip()
            if len(line) >= 8 and not line.startswith(".") and any(ord(c) > 0x3000 for c in line):
                try:
                    line.encode("iso2022_jp")
                    line.encode("euc_jp")
                except UnicodeEncodeError:
                    continue
                lines.append(line)
                if len(lines) == limit:
                    return lines
    return lines


def q(data):
    return "".join(chr(b) if chr(b).isalnum() and b < 0x80 else "_" if b == 0x20 else "=%02X" % b
                   for b in data)


def header_block(lines):
    out = []
    # The forms nkf reads right (it takes the bytes of other charsets' words
    # for Japanese text of a guessed coding).
    charsets = (("ISO-2022-JP", "iso2022_jp", "B"), ("UTF-8", "utf-8", "B"),
                ("ISO-2022-JP", "iso2022_jp", "Q"))
    for n, line in enumerate(lines):
        label, codec, encoding = charsets[n % len(charsets)]
        words = []
        for i in range(0, len(line), 12):
            data = line[i:i + 12].encode(codec)
            payload = base64.b64encode(data).decode() if encoding == "B" else q(data)
            words.append(f"=?{label}?{encoding}?{payload}?=")
        out.append("Subject: Re: " + "\n ".join(words) + "\n")
        out.append(f"Message-ID: <{n}.{n * 7919}@example.org>\nX-Count: {n} a=b 1+1=2\n")
    return "".join(out).encode("ascii")


def timed(cmd, path, runs):
    times = []
    for _ in range(runs):
        with open(path, "rb") as f:
            start = time.perf_counter()
            subprocess.run(cmd, stdin=f, stdout=subprocess.DEVNULL, check=True)
            times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tool", default="build/native/bin/qzdbcs")
    p.add_argument("--sizes", default="1,16,64", help="input sizes in MB")
    p.add_argument("--runs", type=int, default=5)
    args = p.parse_args()
    block = header_block(real_lines())
    print(f"machine: {os.cpu_count()} CPUs, load average {os.getloadavg()[0]:.2f} "
          f"{os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
    print(f"{'size':>8} {'qzdbcs decode --mime':>22} {'nkf -w -m':>12} {'ratio':>7}")
    with tempfile.TemporaryDirectory() as tmp:
        for size in (int(s) for s in args.sizes.split(",")):
            data = block * max(1, size * 1_000_000 // len(block))
            path = os.path.join(tmp, f"h{size}.txt")
            with open(path, "wb") as f:
                f.write(data)
            ours = timed([args.tool, "decode", "--mime"], path, args.runs)
            nkf = timed(["nkf", "-w", "-m"], path, args.runs)
            mb = len(data) / 1e6
            same = subprocess.run([args.tool, "decode", "--mime", path], capture_output=True).stdout == \
                subprocess.run(["nkf", "-w", "-m", path], capture_output=True).stdout
            print(f"{mb:7.1f}M {mb / ours:14.1f} MB/s {ours * 1000:5.0f}ms "
                  f"{mb / nkf:6.1f} MB/s {nkf / ours:6.1f}x  outputs {'equal' if same else 'differ'}")


if __name__ == "__main__":
    main()
