#!/usr/bin/env python3
"""A fuzz campaign: every libFuzzer target (ASan + UBSan) run in parallel
for a given time, each until it has made a given number of executions
(10^8 by default) or the time is up, then each target's corpus merged and a
table printed: executions, executions a second, time, findings, corpus.

    scripts/fuzz-campaign.py --minutes 50 --jobs 6
    scripts/fuzz-campaign.py --minutes 5 --jobs 2 --targets fuzz_core fuzz_hz

Work lies in build/fuzz/campaign/<target>/ (corpus, merged corpus, crash
artifacts, logs); a second campaign goes on from the corpus the first left.
Each target runs on its seed corpus of real text (fuzz/corpus/<target>),
with the input size it is meant for (max_len in fuzz/<target>.options).

The targets are first timed briefly, then run shortest-first: the ones
that need the least time to reach the goal start first, so that as many as
possible reach it; whatever time is left goes to the rest. A target's
executions are cut into pieces of about --piece-minutes each, so that
a slow target runs on several cores at once (the pieces share its
corpus) while the quick ones are done in one piece. The table is
also written, with the commit and the date, as Markdown to
build/fuzz/campaign/summary.md for the README.
"""

import argparse
import concurrent.futures
import datetime
import os
import re
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "fuzz", "bin")
WORK = os.path.join(ROOT, "build", "fuzz", "campaign")


def options(target):
    path = os.path.join(ROOT, "fuzz", target + ".options")
    out = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                m = re.match(r"\s*(\w+)\s*=\s*(\S+)", line)
                if m:
                    out[m.group(1)] = m.group(2)
    return out


class Target:
    def __init__(self, name):
        self.name = name
        self.dir = os.path.join(WORK, name)
        self.corpus = os.path.join(self.dir, "corpus")
        self.artifacts = os.path.join(self.dir, "artifacts")
        for d in (self.corpus, self.artifacts):
            os.makedirs(d, exist_ok=True)
        self.max_len = options(name).get("max_len")
        self.runs = 0
        self.seconds = 0.0
        self.findings = []
        self.rate = 0.0
        self.lock = threading.Lock()

    def seeds(self):
        d = os.path.join(ROOT, "fuzz", "corpus", self.name)
        return [d] if os.path.isdir(d) else []

    def run(self, runs, seconds, log_name):
        """One libFuzzer run; adds its executions and any finding."""
        log = os.path.join(self.dir, log_name)
        cmd = [os.path.join(BIN, self.name), "-runs=%d" % max(runs, 1),
               "-max_total_time=%d" % max(int(seconds), 1), "-print_final_stats=1",
               "-rss_limit_mb=2048", "-timeout=30", "-artifact_prefix=%s/" % self.artifacts,
               "-close_fd_mask=1"]
        if self.max_len:
            cmd.append("-max_len=%s" % self.max_len)
        cmd += [self.corpus] + self.seeds()
        start = time.time()
        with open(log, "w") as f:
            rc = subprocess.call(cmd, stdout=f, stderr=subprocess.STDOUT, cwd=self.dir)
        elapsed = time.time() - start
        text = open(log, errors="replace").read()
        m = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
        done = int(m[-1]) if m else 0
        if not m:
            m = re.findall(r"#(\d+)\s", text)
            done = int(m[-1]) if m else 0
        with self.lock:
            self.runs += done
            # Core-seconds: pieces running side by side each count their own time.
            self.seconds += elapsed
            if rc != 0:
                kind = re.findall(r"(ERROR: \w+Sanitizer: [\w-]+|ERROR: libFuzzer: [\w-]+|"
                                  r"runtime error: .*|SUMMARY: .*)", text)
                self.findings.append("%s (exit %d, %s)" % (kind[0] if kind else "failure", rc, log))
        return done, elapsed


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--minutes", type=float, required=True, help="wall time of the whole campaign")
    ap.add_argument("--jobs", type=int, default=6, help="fuzzer processes run at once (cores used)")
    ap.add_argument("--piece-minutes", type=float, default=5,
                    help="a target's executions are run in pieces of about this long, side by side")
    ap.add_argument("--goal", type=float, default=1e8, help="executions each target should reach")
    ap.add_argument("--probe", type=int, default=20, help="seconds of the timing run of each target")
    ap.add_argument("--targets", nargs="*", help="these targets only")
    ap.add_argument("--no-build", action="store_true", help="use the fuzz build as it is")
    ap.add_argument("--commit", help="the commit to name in the table (default: the tree's HEAD)")
    args = ap.parse_args(argv)

    if not args.no_build:
        subprocess.check_call(["cmake", "--preset", "fuzz"], cwd=ROOT, stdout=subprocess.DEVNULL)
        subprocess.check_call(["cmake", "--build", "--preset", "fuzz", "-j", str(args.jobs)], cwd=ROOT)
    names = sorted(n for n in os.listdir(BIN) if n.startswith("fuzz_") and
                   os.access(os.path.join(BIN, n), os.X_OK))
    if args.targets:
        names = [n for n in names if n in args.targets]
    targets = [Target(n) for n in names]
    start = time.time()
    deadline = start + args.minutes * 60
    lock = threading.Lock()

    def say(text):
        with lock:
            print("[%s] %s" % (time.strftime("%H:%M:%S"), text), flush=True)

    # Timing runs, in parallel.
    def probe(t):
        done, elapsed = t.run(int(args.goal), args.probe, "probe.log")
        t.rate = done / elapsed if elapsed > 0 else 0.0
        say("%-40s %10.0f exec/s (timing run)" % (t.name, t.rate))

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(probe, targets))

    # Shortest first; each runs until the goal or the deadline.
    def need(t):
        left = max(args.goal - t.runs, 0)
        return left / t.rate if t.rate > 0 else float("inf")

    order = sorted((t for t in targets if t.runs < args.goal and not t.findings), key=need)
    say("order: " + ", ".join("%s (%.0f s)" % (t.name, need(t)) for t in order))
    pieces = []
    for t in order:
        left = int(args.goal - t.runs)
        size = max(int(t.rate * args.piece_minutes * 60), 1000000)
        count = max(1, -(-left // size))
        for i in range(count):
            pieces.append((t, left // count + (1 if i < left % count else 0), i))

    def work(piece):
        t, runs, index = piece
        left = deadline - time.time()
        if left < 10 or t.findings:
            return
        t.run(runs, left, "run-%03d.log" % index)
        say("%-40s %12d executions in %.0f core-s%s" %
            (t.name, t.runs, t.seconds, "; FINDING: " + t.findings[-1] if t.findings else ""))

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(work, pieces))

    # Corpora merged (minimised) into merged/, then made the corpus.
    def merge(t):
        merged = os.path.join(t.dir, "merged")
        shutil.rmtree(merged, ignore_errors=True)
        os.makedirs(merged)
        cmd = [os.path.join(BIN, t.name), "-merge=1", "-rss_limit_mb=2048"]
        if t.max_len:
            cmd.append("-max_len=%s" % t.max_len)
        cmd += [merged, t.corpus] + t.seeds()
        with open(os.path.join(t.dir, "merge.log"), "w") as f:
            rc = subprocess.call(cmd, stdout=f, stderr=subprocess.STDOUT, cwd=t.dir)
        if rc == 0:
            shutil.rmtree(t.corpus)
            os.rename(merged, t.corpus)
        t.corpus_files = len(os.listdir(t.corpus))
        t.corpus_bytes = sum(os.path.getsize(os.path.join(t.corpus, f)) for f in os.listdir(t.corpus))

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        list(pool.map(merge, targets))

    commit = args.commit or subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT,
                                           capture_output=True, text=True).stdout.strip()
    dirty = "" if args.commit else subprocess.run(
        ["git", "status", "--porcelain", "--untracked-files=no"], cwd=ROOT, capture_output=True,
        text=True).stdout.strip()
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    rows = []
    for t in sorted(targets, key=lambda t: t.name):
        rows.append((t.name, t.runs, t.runs / t.seconds if t.seconds else 0, t.seconds,
                     len(t.findings), t.corpus_files))
    header = ("target", "executions", "exec/s", "core-s", "findings", "corpus")
    print()
    print("%-40s %14s %10s %8s %8s %7s" % header)
    for r in rows:
        print("%-40s %14d %10.0f %8.0f %8d %7d" % r)
    reached = sum(1 for r in rows if r[1] >= args.goal)
    total = sum(r[1] for r in rows)
    print("commit %s%s, %s, %d jobs, %.0f minutes: %d of %d targets at %.0e executions or more, "
          "%d in all, %d findings" % (commit, " (with local changes)" if dirty else "", when, args.jobs,
                                      (time.time() - start) / 60, reached, len(rows), args.goal, total,
                                      sum(r[4] for r in rows)))
    for t in targets:
        for f in t.findings:
            print("finding: %s: %s" % (t.name, f))
    with open(os.path.join(WORK, "summary.md"), "w") as f:
        f.write("Commit %s%s, %s; %d jobs for %.0f minutes, ASan + UBSan.\n\n" %
                (commit, " (with local changes)" if dirty else "", when, args.jobs,
                 (time.time() - start) / 60))
        f.write("| target | executions | exec/s | findings |\n|---|---:|---:|---:|\n")
        for r in rows:
            f.write("| `%s` | %s | %s | %d |\n" % (r[0], format(r[1], ","), format(int(r[2]), ","), r[4]))
    return 1 if any(t.findings for t in targets) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
