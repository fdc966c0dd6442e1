#!/usr/bin/env python3
"""Ratios of bench_unicode's figures: the library's throughput over iconv's,
ICU's and memcpy's, per direction, coding and size, from the JSON output of
one run:

    bench_unicode --benchmark_format=json --benchmark_out=u.json
    python3 bench/unicode_ratios.py u.json

On a busy machine add --benchmark_enable_random_interleaving=true
--benchmark_repetitions=3 so that the library and its peers share the same
conditions; the medians are used then.
"""
import json
import re
import sys

CODINGS = ["gb", "big5", "sjis", "ks"]


def main():
    with open(sys.argv[1]) as f:
        runs = json.load(f)["benchmarks"]
    rate = {}
    for r in runs:
        if r.get("error_occurred") or "bytes_per_second" not in r:
            continue
        if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
            continue
        if r.get("run_type") == "iteration" and r.get("repetitions", 1) > 1:
            continue
        m = re.match(r"BM_(\w+?)/(\d+)/(\d+)", r["name"])
        if m:
            rate[(m.group(1), int(m.group(2)), int(m.group(3)))] = r["bytes_per_second"]
    memcpy = {size: v for (name, _, size), v in rate.items() if name == "Memcpy"}
    for direction in ("ToUnicode", "FromUnicode"):
        print(f"{direction}: library MB/s, x iconv, x ICU, share of memcpy")
        sizes = sorted({size for (name, _, size) in rate if name == f"{direction}_Library"})
        for c, coding in enumerate(CODINGS):
            cells = []
            for size in sizes:
                lib = rate.get((f"{direction}_Library", c, size))
                if lib is None:
                    continue
                iconv = rate.get((f"{direction}_Iconv", c, size))
                icu = rate.get((f"{direction}_ICU", c, size))
                mem = memcpy.get(size)
                fmt = lambda peer: f"{lib / peer:5.1f}" if peer else "  -  "
                share = f"{lib / mem:4.2f}" if mem else " -  "
                label = f"{size >> 20}M" if size >= 1 << 20 else f"{size >> 10}K"
                cells.append(f"{label:>4} {lib / 1e6:6.0f} {fmt(iconv)} {fmt(icu)} {share}")
            print(f"  {coding:5}" + " |".join(cells))
    small = [(n, c, rate[(n, c, 16)]) for n in ("Small16_ToUnicode", "Small16_FromUnicode")
             for c in range(4) if (n, c, 16) in rate]
    for n, c, v in small:
        print(f"{n} {CODINGS[c]}: {16 / v * 1e9:.1f} ns per call")
    for r in runs:
        if r["name"].startswith("BM_Switch16_ToUnicode") and "items_per_second" in r:
            if r.get("run_type") == "aggregate" and r.get("aggregate_name") != "median":
                continue
            if r.get("run_type") == "iteration" and r.get("repetitions", 1) > 1:
                continue
            print(f"Switch16_ToUnicode gb/big5 alternating: "
                  f"{1e6 / r['items_per_second']:.1f} us per call")


if __name__ == "__main__":
    main()
