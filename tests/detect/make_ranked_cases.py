#!/usr/bin/env python3
"""Writes the ranked detector's real-text cases into OUTDIR, from the held-out
part of the detector's corpus (tools/gen_detect/corpus.py: text the model
was not trained on), with the accuracy script's own piece maker:

  <CODING>.16, <CODING>.64   pieces of at most 16 and 64 bytes that are in
                             CODING (its family's smallest that reads them)
  <CODING>.files             a few whole held-out files in CODING

Each file is a run of records: a 4-byte little-endian length, then the bytes.

    make_ranked_cases.py OUTDIR
"""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "gen_detect"))
import accuracy  # noqa: E402

PIECES = 200
FILES = 4


def write(path, items):
    with open(path, "wb") as f:
        for data in items:
            f.write(struct.pack("<I", len(data)) + data)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, codec, languages, family in accuracy.ROWS:
        texts = accuracy.held_out_texts(languages)
        rng = random.Random("cases " + name)
        for size in (16, 64):
            pieces = accuracy.make_pieces(name, codec, family, texts, size, PIECES, rng)
            write(os.path.join(out, "%s.%d" % (name, size)), [d for d, _ in pieces])
        files = accuracy.make_files(name, codec, family, texts, False)
        rng.shuffle(files)
        write(os.path.join(out, name + ".files"), [d for d, _ in files[:FILES]])


if __name__ == "__main__":
    main()
