#!/usr/bin/env python3
"""Checks a built library's exported symbols against src/core/exports.txt.

  check_exports.py --so LIB --nm NM --list exports.txt
      every listed name is a defined dynamic symbol of the shared object,
      and no other function or object of ours is exported.
  check_exports.py --dll DLL --objdump OBJDUMP --list exports.txt
      the DLL's export directory has ordinal base 101, each listed name at
      its ordinal with no decoration, the unlisted slots empty, nothing else.
  check_exports.py --static LIB --nm NM --list exports.txt [--underscore]
      the static library defines at global scope the listed names and
      nothing else: every other symbol it defines is in a namespace (the
      library's own qz::, or the standard library's for the templates it
      instantiates). --underscore: the target prefixes C names with "_".
  check_exports.py --static LIB --nm NM --list exports.txt --own-prefix qz_
      a static library of another layer (the conversion API's): at global
      scope it defines names with the prefix alone, none of the listed
      routines, which a program gets from the library that holds them.
"""
import argparse
import re
import subprocess
import sys


def read_list(path):
    exports = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            if not line[:1].isdigit():
                continue
            ordinal, name, conv, args = line.split()
            exports[int(ordinal)] = (name, conv, int(args))
    return exports


def check_so(args, exports):
    out = subprocess.run([args.nm, "-D", "--defined-only", args.so],
                         check=True, capture_output=True, text=True).stdout
    defined = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            defined[parts[2]] = parts[1]
    wanted = {name for name, _, _ in exports.values()}
    errors = [f"missing export {n}" for n in sorted(wanted) if n not in defined]
    for name, kind in sorted(defined.items()):
        # Symbols of the C and C++ runtimes come with versions or from the
        # linker; any other text or data symbol must be one of ours.
        if name in wanted or kind not in "TtDdBbRrVvWw" or "@" in name:
            continue
        if name.startswith(("_init", "_fini", "_edata", "_end", "__bss_start")):
            continue
        errors.append(f"unexpected export {name} ({kind})")
    return errors


# Symbols the compiler or the runtime make for every program.
RUNTIME_PREFIXES = ("DW.ref.", "__x86.get_pc_thunk", ".refptr.", "__odr_asan", "__asan", "__ubsan",
                    "__sancov", "__emutls")

# Mangled names (Itanium ABI) of entities in a namespace or a class: N...E
# nested names, St... for std::, and the special names of such entities
# (guard variables, vtables, type information, local statics); and the
# standard's own global operators new and delete (the placement forms are
# inline, and unoptimised builds emit them).
NAMESPACED = re.compile(r"^_Z(?:(?:GV|T[VISTh]|TT)?(?:N|K|St|Z(?:N|St))|n[wa]|d[la])")
LOCAL_STATIC_OF = re.compile(r"^_Z(?:GV)?Z(\d+)")
# mingw-w64's stdio.h defines the printf family as inline C++ functions,
# which the compiler emits (mergeable, one kept per program) where it does
# not inline them: the system's, not ours.
MINGW_STDIO_INLINE = re.compile(r"^_Z\d+v?[sf]?n?printf")


def check_static(args, exports):
    out = subprocess.run([args.nm, "--defined-only", "-g", args.static],
                         check=True, capture_output=True, text=True).stdout
    wanted = {name for name, _, _ in exports.values()}
    defined = set()
    errors = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) != 3 or parts[1] in "Uw":
            continue
        name = parts[2]
        if args.underscore and name.startswith("_"):
            name = name[1:]
        name = name.split("@", 1)[0]  # stdcall decoration
        if args.own_prefix and name in wanted:
            errors.append(f"{name} ({parts[1]}) belongs to the fixed routines' library")
            continue
        if args.own_prefix and name.startswith(args.own_prefix):
            continue
        if name in wanted:
            defined.add(name)
            continue
        if name.startswith(RUNTIME_PREFIXES) or NAMESPACED.match(name) or MINGW_STDIO_INLINE.match(name):
            continue
        m = LOCAL_STATIC_OF.match(name)
        if m and name[m.end():m.end() + int(m.group(1))] in wanted:
            continue
        errors.append(f"{name} ({parts[1]}) is defined at global scope")
    if not args.own_prefix:
        errors += [f"missing routine {n}" for n in sorted(wanted - defined)]
    return sorted(set(errors))


def check_dll(args, exports):
    out = subprocess.run([args.objdump, "-p", args.dll],
                         check=True, capture_output=True, text=True).stdout
    errors = []
    m = re.search(r"Ordinal Base\s+(\d+)", out)
    base = int(m.group(1)) if m else None
    if base != 101:
        errors.append(f"ordinal base is {base}, not 101")
    slots = {}
    for ordinal, rva in re.findall(r"\+base\[\s*(\d+)\]\s+([0-9a-fA-F]+) Export RVA", out):
        slots[int(ordinal)] = int(rva, 16)
    names = {}
    table = out.split("[Ordinal/Name Pointer] Table", 1)
    if len(table) == 2:
        for index, name in re.findall(r"^\s*\[\s*(\d+)\]\s+(\S+)\s*$", table[1], re.M):
            names[name] = int(index) + (base or 0)
    highest = max(exports)
    for ordinal in range(101, 202):
        listed = exports.get(ordinal)
        rva = slots.get(ordinal, 0)
        if listed:
            name = listed[0]
            if rva == 0:
                errors.append(f"ordinal {ordinal} ({name}) has no address")
            if names.get(name) != ordinal:
                errors.append(f"{name} is exported at {names.get(name)}, not {ordinal}")
        elif rva != 0:
            errors.append(f"empty slot {ordinal} has an address")
        if ordinal > highest and ordinal in slots:
            errors.append(f"slot {ordinal} lies past the last listed ordinal")
    listed_names = {n for n, _, _ in exports.values()}
    for name in names:
        if name not in listed_names:
            errors.append(f"unexpected export {name}")
        if "@" in name or name.startswith("_"):
            errors.append(f"decorated export name {name}")
    return errors


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--list", required=True)
    p.add_argument("--so")
    p.add_argument("--nm", default="nm")
    p.add_argument("--dll")
    p.add_argument("--objdump", default="objdump")
    p.add_argument("--static")
    p.add_argument("--underscore", action="store_true")
    p.add_argument("--own-prefix")
    args = p.parse_args()
    exports = read_list(args.list)
    if args.static:
        errors = check_static(args, exports)
    elif args.so:
        errors = check_so(args, exports)
    else:
        errors = check_dll(args, exports)
    for e in errors:
        print(e)
    print(f"{len(exports)} listed exports checked, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
