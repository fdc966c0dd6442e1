#!/usr/bin/env python3
"""Whole-command speed of `qzdbcs convert` against iconv, uconv and cp, with
hyperfine, on real text: every coding to UTF-8 and back, on files of
--size bytes made from the Debian text packages (bench/make_text.py's
sources: man pages and fortunes, never the system's installed message
catalogs). Prints a Markdown table of times and ratios (the median of the
runs by default: on a shared machine the mean takes in every run another
program held up; --stat mean for the mean; --stat cpu for user + system
time, which waiting does not count):

  peer/qzdbcs  the faster of iconv and uconv over qzdbcs (target: 3 or more);
               "fails": the peer stops on the file (a character it lacks),
               "-": the peer does not have the coding
  qzdbcs/cp    qzdbcs over cp of the same file (target: 3 or less)

Like with like: every command reads the same file and writes the same file
of the work folder (qzdbcs, iconv and uconv through standard output
redirected onto it, cp as its destination), the input in the page cache
(warm-up runs first), all under the same shell that hyperfine subtracts;
the text holds only characters that iconv and the conversion API map alike
both ways, and qzdbcs's output is checked to be the file iconv made, so
that both do the same job with nothing substituted.
Run it pinned (taskset -c 13-14 bench/bench_command.py ...). With
--memory it also converts 4 GiB of GBK to UTF-8, through a pipe and from a
regular file, and reports the largest resident size (GNU time), which must
stay under 64 MiB.

  bench/bench_command.py [--tool build/bench/bin/qzdbcs] [--size 8000000]
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_text  # noqa: E402

# coding: (language of the text, Python codec, iconv name, uconv name)
CODINGS = {
    "GB2312": ("zh_CN", "gb2312", "GB2312", "GB2312"),
    "GBK": ("zh_CN", "gbk", "GBK", "GBK"),
    "GB18030": ("zh_CN", "gb18030", "GB18030", "gb18030"),
    "HZ": ("zh_CN", "hz", None, "HZ"),
    "BIG5": ("zh_TW", "big5", "BIG5", None),  # ICU's Big5 is code page 950
    "CP950": ("zh_TW", "cp950", "CP950", "windows-950"),
    "BIG5-HKSCS": ("zh_TW", "big5hkscs", "BIG5-HKSCS", "Big5-HKSCS"),
    "SHIFT_JIS": ("ja", "shift_jis", "SHIFT_JIS", None),  # ICU's Shift_JIS is code page 943
    "CP932": ("ja", "cp932", "CP932", "windows-31j"),
    "EUC-JP": ("ja", "euc_jp", "EUC-JP", "EUC-JP"),
    "ISO-2022-JP": ("ja", "iso2022_jp", "ISO-2022-JP", "ISO-2022-JP"),
    "EUC-KR": ("ko", "euc_kr", "EUC-KR", "EUC-KR"),
    "CP949": ("ko", "cp949", "CP949", "windows-949"),
}


def agreed(utf8, codec, iconv_name):
    """utf8 without the characters that iconv and the coding's own mapping
    (Python's codec, which the conversion API follows) write differently,
    that only one of them writes, or that one of them reads back as another
    (iconv's Shift_JIS reads 5C and 7E as the yen sign and the overline,
    Python's as the backslash and the tilde): every command then does the
    same job both ways, with nothing substituted."""
    text = utf8.decode("utf-8")
    chars = sorted(set(text) - {"\n"})
    run = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", iconv_name],
                         input="\n".join(chars).encode("utf-8"), stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    theirs = run.stdout.split(b"\n")
    back = subprocess.run(["iconv", "-c", "-f", iconv_name, "-t", "UTF-8"], input=run.stdout,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split(b"\n")
    if len(theirs) != len(chars) or len(back) != len(chars):
        sys.exit(f"bench_command: iconv with {iconv_name} changed the line count of the characters")
    drop = set()
    for ch, their, their_back in zip(chars, theirs, back):
        try:
            ours = ch.encode(codec)
            ours_back = ours.decode(codec)
        except UnicodeError:
            ours = ours_back = None
        if ours != their or ours_back != ch or their_back.decode("utf-8", "replace") != ch:
            drop.add(ch)
    return "".join(ch for ch in text if ch not in drop).encode("utf-8")


def texts(size, work):
    """Writes <coding>.txt and <coding>.utf8 (the same text in UTF-8)."""
    sources = {
        "zh_CN": make_text.pages("zh_CN") + make_text.fortunes(),
        "zh_TW": make_text.pages("zh_TW"),
        "ja": make_text.pages("ja"),
        "ko": make_text.pages("ko"),
    }
    for lang, data in sources.items():
        if not data:
            sys.exit(f"bench_command: no {lang} text; run scripts/install-deps.sh")
    files = {}
    for coding, (lang, codec, iconv_name, _) in CODINGS.items():
        # Only what the coding has (as iconv -c leaves it; HZ from the GB 2312
        # text), so that both directions convert cleanly.
        if iconv_name and codec != "iso2022_jp":
            coded = make_text.iconv(agreed(sources[lang], codec, iconv_name), iconv_name)
        elif iconv_name:
            coded = make_text.iconv(sources[lang], iconv_name)
        else:
            coded = make_text.iconv(sources[lang], "GB2312").decode("gb2312").encode(codec)
        coded = make_text.repeat(coded, size)
        if codec in ("hz", "iso2022_jp"):
            coded = coded.decode(codec, "ignore").encode(codec)  # whole escape runs after the cut
        base = os.path.join(work, coding)
        with open(base + ".txt", "wb") as f:
            f.write(coded)
        with open(base + ".utf8", "wb") as f:
            if iconv_name:
                f.write(subprocess.run(["iconv", "-f", iconv_name, "-t", "UTF-8"], input=coded,
                                       stdout=subprocess.PIPE, check=True).stdout)
            else:
                f.write(coded.decode(codec).encode("utf-8"))
        files[coding] = base
    return files


STAT = "median"


def hyperfine(commands, runs, work):
    """Mean times in ms of the commands that succeed on the file; a peer that
    stops on it (a character it lacks) is left out of the table."""
    commands = [(n, c) for n, c in commands
                if subprocess.run(["bash", "-c", c], stderr=subprocess.DEVNULL).returncode == 0]
    out = os.path.join(work, "times.json")
    args = ["hyperfine", "--style", "none", "--warmup", "2", "--runs", str(runs),
            "--export-json", out] + [c for _, c in commands]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        results = json.load(f)["results"]
    def value(r):
        if STAT == "cpu":
            return r["user"] + r["system"]
        return r[STAT]
    return {name: value(r) * 1000 for (name, _), r in zip(commands, results)}


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def measure_memory(tool, work, source, regular_file=False):
    """Largest resident size of converting 4 GiB, in MiB: a stream through
    a pipe, or a regular file (mapped a window at a time, whose pages count
    while mapped)."""
    q = shlex.quote
    stream = f"while cat {q(source)}; do :; done 2>/dev/null | head -c 4294967296"
    if regular_file:
        big = os.path.join(work, "big.txt")
        subprocess.run(["bash", "-c", f"{stream} > {q(big)}"], check=True)
        script = f"/usr/bin/time -f 'maxrss %M' {q(tool)} convert --show 0 -f GBK -t UTF-8 {q(big)} > /dev/null"
    else:
        script = f"{stream} | /usr/bin/time -f 'maxrss %M' {q(tool)} convert --show 0 -f GBK -t UTF-8 > /dev/null"
    p = subprocess.run(["bash", "-c", script], capture_output=True, text=True)
    if regular_file:
        os.unlink(big)
    kib = int(p.stderr.split("maxrss ")[-1].split()[0])
    return kib / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", default="build/bench/bin/qzdbcs")
    parser.add_argument("--size", type=int, default=8_000_000)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--codings", default=",".join(CODINGS))
    parser.add_argument("--memory", action="store_true", help="also the 4 GiB memory check")
    parser.add_argument("--stat", choices=("median", "mean", "cpu"), default="median")
    parser.add_argument("--baseline", help="another qzdbcs (an earlier build) timed in the same run: "
                        "two more columns, its time and its time over qzdbcs's")
    args = parser.parse_args()
    global STAT
    STAT = args.stat
    tool = os.path.abspath(args.tool)
    if not os.access(tool, os.X_OK):
        sys.exit(f"bench_command: no tool at {tool} (cmake --preset bench && cmake --build --preset bench)")
    for program in ("hyperfine", "iconv", "uconv"):
        if not shutil.which(program):
            sys.exit(f"bench_command: {program} is missing; run scripts/install-deps.sh")

    q = shlex.quote
    with tempfile.TemporaryDirectory(prefix="qz-bench-") as work:
        files = texts(args.size, work)
        out = q(os.path.join(work, "out"))
        cpus = sorted(os.sched_getaffinity(0))
        print(f"{os.cpu_count()} CPUs ({cpu_model()}), run on CPUs {','.join(map(str, cpus))}, "
              f"load average {os.getloadavg()[0]:.1f} at the start; files of {args.size / 1e6:.1f} MB; "
              f"{'user + system time' if STAT == 'cpu' else STAT} of {args.runs} runs, ms\n")
        baseline = os.path.abspath(args.baseline) if args.baseline else None
        extra = " baseline | baseline/qzdbcs |" if baseline else ""
        print("| coding | direction | qzdbcs | iconv | uconv | cp | peer/qzdbcs | qzdbcs/cp |" + extra)
        print("|---|---|---:|---:|---:|---:|---:|---:|" + ("---:|---:|" if baseline else ""))
        for coding in args.codings.split(","):
            _, _, iconv_name, uconv_name = CODINGS[coding]
            base = files[coding]
            for direction, src, src_name, dst_name, peer_from, peer_to, uc_from, uc_to in (
                    ("to UTF-8", base + ".txt", coding, "UTF-8", iconv_name, "UTF-8", uconv_name, "UTF-8"),
                    ("from UTF-8", base + ".utf8", "UTF-8", coding, "UTF-8", iconv_name, "UTF-8", uconv_name)):
                # The same job: qzdbcs writes what iconv made the other file
                # from, substituting nothing.
                expected = base + (".utf8" if direction == "to UTF-8" else ".txt")
                check = subprocess.run([tool, "convert", "--strict", "-f", src_name, "-t", dst_name, src],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                with open(expected, "rb") as f:
                    if check.returncode != 0 or check.stdout != f.read():
                        sys.exit(f"bench_command: qzdbcs {coding} {direction} does not give the text "
                                 "the other commands convert")
                commands = [("qzdbcs", f"{q(tool)} convert -f {src_name} -t {dst_name} {q(src)} > {out}")]
                if iconv_name:
                    commands.append(("iconv", f"iconv -f {peer_from} -t {peer_to} {q(src)} > {out}"))
                if uconv_name:
                    commands.append(("uconv", f"uconv -f {uc_from} -t {uc_to} {q(src)} > {out}"))
                commands.append(("cp", f"cp {q(src)} {out}"))
                if baseline:
                    commands.append(("baseline", f"{q(baseline)} convert -f {src_name} -t {dst_name} "
                                                 f"{q(src)} > {out}"))
                t = hyperfine(commands, args.runs, work)
                peers = [t[p] for p in ("iconv", "uconv") if p in t]
                names = [n for n, _ in commands]
                cell = lambda name: f"{t[name]:.1f}" if name in t else "fails" if name in names else "-"  # noqa: E731
                ratio = f"{min(peers) / t['qzdbcs']:.1f}" if peers else "-"
                print(f"| {coding} | {direction} | {t['qzdbcs']:.1f} | {cell('iconv')} | {cell('uconv')} | "
                      f"{t['cp']:.1f} | {ratio} | {t['qzdbcs'] / t['cp']:.1f} |" +
                      (f" {t['baseline']:.1f} | {t['baseline'] / t['qzdbcs']:.1f} |" if baseline else ""),
                      flush=True)
        if args.memory:
            mib = measure_memory(tool, work, files["GBK"] + ".txt")
            print(f"\n4 GiB of GBK to UTF-8 through a pipe: largest resident size {mib:.1f} MiB")
            mib = measure_memory(tool, work, files["GBK"] + ".txt", regular_file=True)
            print(f"4 GiB of GBK to UTF-8 from a regular file: largest resident size {mib:.1f} MiB")
        print(f"\nload average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
