#!/usr/bin/env python3
"""The README's table of bench_convert: for each coding and job, the
library's rate and its ratio to each peer (and to the fastest), from
Google Benchmark's JSON output (median of repetitions when there are any).

    build/bench/bin/bench_convert --benchmark_format=json --benchmark_out=c.json
    python3 bench/convert_ratios.py c.json [--size 4096K]
"""
import argparse
import json
import statistics
from collections import defaultdict

PEERS = ["iconv", "icu", "encoding_rs"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("json")
    p.add_argument("--size", default="4096K")
    args = p.parse_args()
    data = json.load(open(args.json))
    rates = defaultdict(list)
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" or "bytes_per_second" not in b:
            continue
        rates[b["run_name"] if "run_name" in b else b["name"]].append(b["bytes_per_second"])
    rate = {k: statistics.median(v) for k, v in rates.items()}
    rows = []
    for name in sorted(rate):
        parts = name.split("/")
        if parts[0] != "qzconv" or parts[-1] != args.size:
            continue
        job = "/".join(parts[1:3])
        coding = parts[3]
        ours = rate[name]
        cells = []
        best = 0
        for peer in PEERS:
            other = rate.get("/".join([peer] + parts[1:]))
            if other:
                best = max(best, other)
                cells.append("%.1fx" % (ours / other))
            else:
                cells.append("")
        rows.append((coding, job, ours, cells, ours / best if best else 0))
    print("| coding | job | qzconv | vs iconv | vs ICU | vs encoding_rs | vs the fastest peer |")
    print("|---|---|---|---|---|---|---|")
    for coding, job, ours, cells, best in rows:
        print("| %s | %s | %.2f GB/s | %s | %.1fx |" % (coding, job, ours / 1e9, " | ".join(cells), best))


if __name__ == "__main__":
    main()
