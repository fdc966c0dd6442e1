#!/usr/bin/env python3
"""Checks that the conversion API's library exports the qz_* functions of
include/qzconv.h and nothing else.

  check_exports.py --header qzconv.h --so libqzconv.so --nm nm
  check_exports.py --header qzconv.h --dll QZCONV.DLL --objdump objdump
"""
import argparse
import re
import subprocess
import sys


def declared(header):
    text = open(header, encoding="utf-8").read()
    return set(re.findall(r"QZCONV_CALL\s+\**\s*(qz_\w+)\s*\(", text))


def exported_so(lib, nm):
    out = subprocess.run([nm, "-D", "--defined-only", lib], check=True,
                         capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TtDdBbRrVvWwiu" and "@" not in parts[2]:
            if not parts[2].startswith(("_init", "_fini", "_edata", "_end", "__bss_start")):
                names.add(parts[2])
    return names


def exported_dll(dll, objdump):
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    table = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) < 2:
        return set()
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)\s*$", table[1].split("\n\n")[0], re.M))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--header", required=True)
    p.add_argument("--so")
    p.add_argument("--nm")
    p.add_argument("--dll")
    p.add_argument("--objdump")
    args = p.parse_args()
    wanted = declared(args.header)
    got = exported_so(args.so, args.nm) if args.so else exported_dll(args.dll, args.objdump)
    errors = [f"missing export {n}" for n in sorted(wanted - got)]
    errors += [f"unexpected export {n}" for n in sorted(got - wanted)]
    for e in errors:
        print(e)
    print(f"{len(got)} exports checked")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
