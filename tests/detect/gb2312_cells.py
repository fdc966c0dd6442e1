#!/usr/bin/env python3
"""Writes which cells of GB 2312 (EUC form) are assigned, as Python's gb2312
codec sees them: one line per lead byte 0xA1..0xFE, 94 characters each, '1'
where lead + trail (trail 0xA1..0xFE) decodes and '0' where it does not."""
import sys


def assigned(lead, trail):
    try:
        bytes([lead, trail]).decode("gb2312")
        return True
    except UnicodeDecodeError:
        return False


with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
    for lead in range(0xA1, 0xFF):
        out.write("".join("1" if assigned(lead, t) else "0" for t in range(0xA1, 0xFF)) + "\n")
