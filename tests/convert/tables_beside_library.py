#!/usr/bin/env python3
"""The conversion API finds its tables beside the library file it was
loaded from (share/qzdbcs32 next to its lib directory), however the loader
found it: through a relative LD_LIBRARY_PATH entry too, and never in the
program's own tree instead. A program on the shared library
(examples/consumer/convert.c, which converts GBK through the tables) is
copied away from the library, and the library into a tree of its own.

  tables_beside_library.py --program P --library LIB --tables DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--library", required=True)
    p.add_argument("--tables", required=True)
    args = p.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="qz-tables-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        lib_dir, share = os.path.join(prefix, "lib"), os.path.join(prefix, "share", "qzdbcs32")
        program_dir = os.path.join(tmp, "elsewhere", "bin")
        for d in (lib_dir, program_dir):
            os.makedirs(d)
        program = shutil.copy(args.program, program_dir)
        built_lib = os.path.dirname(os.path.realpath(args.library))
        for name in os.listdir(built_lib):
            if name.startswith("libqzconv.so"):
                shutil.copy(os.path.join(built_lib, name), lib_dir, follow_symlinks=False)

        def run(cwd, library_path):
            env = dict(os.environ, LD_LIBRARY_PATH=library_path)
            env.pop("QZCONV_TABLES", None)
            return subprocess.run([program], capture_output=True, text=True, env=env, cwd=cwd, timeout=60)

        # No tables yet: the message names the library's data directory.
        r = run(prefix, "lib")
        want = os.path.join(os.path.realpath(share), "QZCVGBK.TAB")
        if r.returncode == 0 or want not in r.stderr:
            failures.append(f"without tables: exit {r.returncode}, {r.stderr.strip()!r} does not name {want}")
        shutil.copytree(args.tables, share)
        for cwd, path in ((prefix, "lib"), (lib_dir, "."), (os.path.join(tmp, "elsewhere"), "../prefix/lib")):
            r = run(cwd, path)
            if r.returncode != 0 or not r.stdout.endswith("ok\n"):
                failures.append(f"from {cwd} with LD_LIBRARY_PATH={path}: exit {r.returncode}, "
                                f"{(r.stdout + r.stderr).strip()!r}")
    for f in failures:
        print(f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
