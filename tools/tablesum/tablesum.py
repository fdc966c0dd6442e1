#!/usr/bin/env python3
"""The checksum trailer of the project's table files.

Every table file the project generates ends with 32 bytes after its
content, which the fixed routines never read (they read only the layout
before it), and which the conversion API and the tool check before they
use a table:

    8 bytes   b"QZTABLE1"
    4 bytes   length of the content before the trailer, little-endian
    4 bytes   CRC-32 of that content (zlib.crc32), little-endian
    16 bytes  the table's file name in ASCII, zero-padded

Generators call with_trailer(content, name). From the command line:

    tablesum.py check FILE...      exit 1 if any file lacks a good trailer
    tablesum.py add FILE...        append (or renew) the trailer in place
"""

import os
import struct
import sys
import zlib

MAGIC = b"QZTABLE1"
TRAILER_BYTES = 32
NAME_BYTES = 16


def trailer(content, name):
    raw = name.encode("ascii")
    if len(raw) >= NAME_BYTES:
        raise ValueError("table name too long: %s" % name)
    return MAGIC + struct.pack("<II", len(content), zlib.crc32(content) & 0xFFFFFFFF) + \
        raw + bytes(NAME_BYTES - len(raw))


def with_trailer(content, name):
    """content followed by its trailer."""
    return bytes(content) + trailer(content, name)


def split(data):
    """(content, name) of a file with a good trailer; raises ValueError."""
    if len(data) < TRAILER_BYTES or data[-TRAILER_BYTES:-TRAILER_BYTES + 8] != MAGIC:
        raise ValueError("no trailer")
    t = data[-TRAILER_BYTES:]
    length, crc = struct.unpack("<II", t[8:16])
    content = data[:-TRAILER_BYTES]
    if length != len(content):
        raise ValueError("length %d recorded, %d present" % (length, len(content)))
    if crc != zlib.crc32(content) & 0xFFFFFFFF:
        raise ValueError("checksum mismatch")
    return content, t[16:].rstrip(b"\0").decode("ascii")


def main(argv):
    if len(argv) < 3 or argv[1] not in ("check", "add"):
        sys.stderr.write(__doc__)
        return 2
    status = 0
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(path)
        if argv[1] == "check":
            try:
                _, recorded = split(data)
                if recorded.upper() != name.upper():
                    raise ValueError("holds table %s" % recorded)
            except ValueError as e:
                print("%s: %s" % (path, e))
                status = 1
        else:
            try:
                data, _ = split(data)
            except ValueError:
                pass
            with open(path, "wb") as f:
                f.write(with_trailer(data, name))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
