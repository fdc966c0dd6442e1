#!/usr/bin/env python3
"""The README's speed table from bench_real_text's JSON output.

  build/bench/bin/bench_real_text --benchmark_repetitions=5 \\
      --benchmark_min_time=0.1 --benchmark_format=json --benchmark_out=r.json
  python3 bench/real_text_table.py r.json

Medians of the repetitions when there are any. For each job: the
library's speed, the best of the in-process peers that do a comparable
job (iconv, ICU, encoding_rs; OpenCC apart), the ratio to it at every
size, the share of memcpy's speed at 32 MB, and the time of a 16-byte
call. Outputs that differ from the library's are listed below the table.
"""
import json
import statistics
import sys
from collections import defaultdict

PEERS = ("iconv", "ICU", "encoding_rs")
SIZES = ("16", "256", "1K", "64K", "1M", "32M")


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = defaultdict(list)
    counters = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        runs[name].append(b)
        counters[name] = b
    speed = {n: statistics.median(r["bytes_per_second"] for r in rs) for n, rs in runs.items()}
    call = {n: statistics.median(r["ns_per_call"] for r in rs) for n, rs in runs.items()}
    return data.get("context", {}), speed, call, counters


def mbs(v):
    return f"{v / 1e9:.2f} GB/s" if v >= 1e9 else f"{v / 1e6:.0f} MB/s"


def main():
    context, speed, call, counters = load(sys.argv[1])
    jobs = []
    for name in speed:
        job = name.split("/")[0]
        if job not in jobs:
            jobs.append(job)
    print(f"Machine: {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
          f"load average {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}; "
          f"{context.get('date', '')}")
    print()
    print("| job | library, 1 MB / 32 MB | best peer at 32 MB | x best peer: "
          + " / ".join(SIZES) + " | x memcpy at 32 MB | 16-byte call |")
    print("|---|---|---|---|---|---|")
    for job in jobs:
        def get(impl, size):
            return speed.get(f"{job}/{impl}/{size}")
        lib1, lib32 = get("library", "1M"), get("library", "32M")
        ratios = []
        best32 = None
        for size in SIZES:
            lib = get("library", size)
            peers = [(get(p, size), p) for p in PEERS if get(p, size)]
            if lib is None or not peers:
                ratios.append("-")
                continue
            best, which = max(peers)
            if size == "32M":
                best32 = (best, which)
            ratios.append(f"{lib / best:.1f}")
        mem = get("memcpy", "32M")
        share = f"{lib32 / mem:.2f}" if lib32 and mem else "-"
        small = call.get(f"{job}/library/16")
        lib_cell = " / ".join(mbs(v) for v in (lib1, lib32) if v) or "-"
        peer_cell = f"{mbs(best32[0])} ({best32[1]})" if best32 else "-"
        print(f"| {job} | {lib_cell} | {peer_cell} | {' / '.join(ratios)} | {share} | "
              f"{f'{small:.0f} ns' if small else '-'} |")
    opencc = {s: speed.get(f"GB -> Big5/OpenCC/{s}") for s in SIZES}
    lib = {s: speed.get(f"GB -> Big5/library/{s}") for s in SIZES}
    cells = [f"{s}: {lib[s] / opencc[s]:.0f}x" for s in SIZES if opencc[s] and lib[s]]
    if cells:
        print()
        print("GB -> Big5 against OpenCC s2tw: " + ", ".join(cells))
    differing = [(n, c) for n, c in counters.items() if c.get("differ")]
    if differing:
        print()
        print("Outputs that differ from the library's (pieces that differ / pieces, "
              "text offset of the first):")
        for n, c in differing:
            print(f"- {n}: {c['differ']:.0f} / {c['pieces']:.0f} at {c.get('first_differ', 0):.0f}")


if __name__ == "__main__":
    main()
