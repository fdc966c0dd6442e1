#!/usr/bin/env python3
"""Converts a tree of legacy CJK files to UTF-8 on a Dask cluster.

Every file is read, its coding detected, decoded (bad sequences replaced
by U+FFFD and counted) and written as UTF-8 under the output folder at the
same relative path; a report (JSON lines, one per file: path, coding,
confidence, bytes, substitutions) is written beside the outputs.

    convert_tree.py SOURCE OUTPUT                  # a LocalCluster on this machine
    convert_tree.py SOURCE OUTPUT --workers 8
    convert_tree.py SOURCE OUTPUT --scheduler tcp://scheduler:8786

With --scheduler the same code runs on any Dask cluster: only the
scheduler's address changes. SOURCE and OUTPUT must then be visible to
every worker at the same path (a shared file system), and every worker
needs the qzdbcs module.
"""
import argparse
import json
import os
import sys
import tempfile


def convert_file(source_root, output_root, relative, coding=None):
    """Runs on a worker: detect, decode, write UTF-8. Returns the report row."""
    import qzdbcs

    with open(os.path.join(source_root, relative), "rb") as f:
        data = f.read()
    confidence = 1.0
    if coding is None:
        ranked = qzdbcs.detect(data)
        coding, confidence = ranked[0] if ranked else ("ASCII", 1.0)
    decoder = qzdbcs.Decoder(coding, "replace")
    text = decoder.decode(data, final=True)
    target = os.path.join(output_root, relative)
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    # Whole or not at all: a temporary beside the target, renamed over it.
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(target) or ".", prefix=".part-")
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(text.encode("utf-8", "surrogatepass"))
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return {"path": relative, "coding": coding, "confidence": round(confidence, 4),
            "bytes": len(data), "substitutions": decoder.substitutions}


def files_under(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            yield os.path.relpath(os.path.join(folder, name), root)


def run(source, output, client):
    """Converts every file under source with the given Dask client; writes
    and returns the report rows, sorted by path."""
    relatives = sorted(files_under(source))
    futures = client.map(convert_file, [source] * len(relatives), [output] * len(relatives),
                         relatives, pure=False)
    rows = sorted(client.gather(futures), key=lambda r: r["path"])
    with open(os.path.join(output, "report.jsonl"), "w", encoding="utf-8") as report:
        for row in rows:
            report.write(json.dumps(row, ensure_ascii=False) + "\n")
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("source")
    parser.add_argument("output")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=4, help="worker processes of the LocalCluster")
    args = parser.parse_args(argv)
    from dask.distributed import Client, LocalCluster

    os.makedirs(args.output, exist_ok=True)
    if args.scheduler:
        with Client(args.scheduler) as client:
            rows = run(args.source, args.output, client)
    else:
        with LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                          dashboard_address=None) as cluster, Client(cluster) as client:
            rows = run(args.source, args.output, client)
    bad = sum(r["substitutions"] for r in rows)
    print(f"{len(rows)} files converted, {bad} substitutions; report in "
          f"{os.path.join(args.output, 'report.jsonl')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
