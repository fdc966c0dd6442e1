#!/usr/bin/env python3
"""How well the built library chooses among several Big5 forms.

    python3 tools/gen_b2g/accuracy.py LIBRARY [--folds 5] [--table FILE] [--errors 12]
                                      [--gen-args "GEN_B2G OPTIONS"] [--jobs 3]

LIBRARY is the built libqzdbcs32.so; the conversions go through its fixed
routines (Conv_GB_To_Big5_Str over whole texts, Conv_GB_To_Big5_Char
without context for candidate 1), each table in a child process of its
own since the library reads its table once per process.

Texts, each traditional text beside its simplified form (OpenCC tw2s,
then GB 2312; a character GB 2312 lacks becomes "?"):
  * human-written zh-TW text, held out: the documents of tools/gen_b2g/
    corpus.py in --folds folds by a checksum of their names; each fold is
    measured with a table generated without it (gen_b2g.py --folds K
    --fold I), so every document is measured once, by a table that never
    saw it. Reported per source.
  * OpenCC-made text: the zh_TW man pages of manpages-zh, which never
    feed the generator, measured with data/QZB2G.TAB (or, with --gen-args,
    a table generated from all the text with those options).
With --table FILE every text is measured with that table instead (the
human text then is not held out from it, unless it was made without it).
--gen-args passes options to every generation (--leave-out SOURCE: that
source is measured with tables that never saw any of it). libchewing's
phrases weigh by their frequency, as in the training.

Positions: a GB character that OpenCC's character dictionaries give
several Big5 forms (STCharacters, each form in its Taiwan variant where
TWVariants has one Big5 encodes), where the text has one of them; every
method is scored on exactly these positions, and lines whose length
OpenCC's conversion changes are left out for all. Methods: the library;
candidate 1 alone; OpenCC's first form of each character (what candidate
1 was before the table learnt from running text, the fixed baseline whose
errors the library is to cut: the cut is printed per source); the best
fixed one-to-one table for that very text (each character's most frequent
form in it, an upper bound for any table without context); OpenCC s2t
and s2tw over the same simplified lines. "all" also counts every other GB
character of the text, to show nothing was lost elsewhere.

The system's installed message catalogs are never read: they are kept for evaluation elsewhere.
"""
import argparse
import collections
import ctypes
import glob
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import corpus  # noqa: E402
import gen_b2g  # noqa: E402

HAN = re.compile("[\u3400-\u9fff]")


def gb_text(line):
    """The line as GB 2312 would hold it: characters it lacks become "?"."""
    return "".join(c if gen_b2g.gb_code(c) is not None or ord(c) < 0x80 else "?" for c in line)


def man_pages():
    """Lines with Han characters of the zh_TW man pages, each distinct line once."""
    seen, out = set(), []
    for path in sorted(glob.glob("/usr/share/man/zh_TW/man*/*.gz")):
        with gzip.open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        for line in text.splitlines():
            line = line.strip()
            if line and HAN.search(line) and line not in seen:
                seen.add(line)
                out.append(line)
    return out


def child(library, table, src, dst):
    """Converts the UTF-8 lines of src with the library, writes JSON: the
    Big5 codes of each line's GB characters, and candidate 1 of each."""
    tmp = tempfile.mkdtemp()
    try:
        shutil.copy(table, os.path.join(tmp, "QZB2G.TAB"))
        os.environ["QZDBCS32_ROOT"] = tmp
        lib = ctypes.CDLL(library)
        lines = open(src, encoding="utf-8").read().split("\n")
        gb = "\n".join(lines).encode("gb2312")
        buf = ctypes.create_string_buffer(gb, len(gb) + 1)
        if lib.Conv_GB_To_Big5_Str(buf, ctypes.byref(buf, len(gb))) != 1:
            raise SystemExit("Conv_GB_To_Big5_Str failed: is the table readable?")
        out = buf.raw[:len(gb)]
        codes, first = [], {}
        pos = 0
        lead, trail = ctypes.c_int(), ctypes.c_int()
        for line in lines:
            row = []
            for ch in line:
                if ord(ch) < 0x80:
                    row.append(0)
                    pos += 1
                    continue
                row.append(out[pos] << 8 | out[pos + 1])
                if ch not in first:
                    b = ch.encode("gb2312")
                    lead.value, trail.value = b[0], b[1]
                    lib.Conv_GB_To_Big5_Char(ctypes.byref(lead), ctypes.byref(trail))
                    first[ch] = lead.value << 8 | trail.value
                pos += 2
            codes.append(row)
            pos += 1  # the newline
        json.dump({"codes": codes, "first": first}, open(dst, "w"))
    finally:
        shutil.rmtree(tmp)


def convert_with(library, table, lines, workdir):
    src = os.path.join(workdir, "in.txt")
    dst = os.path.join(workdir, "out.json")
    with open(src, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    subprocess.run([sys.executable, __file__, "--child", library, table, src, dst], check=True)
    return json.load(open(dst))


def big5_char(code):
    try:
        return bytes([code >> 8, code & 0xFF]).decode("cp950")
    except UnicodeDecodeError:
        return "\ufffd"


class Score:
    def __init__(self):
        self.n = collections.Counter()       # method -> ambiguous positions right
        self.total = 0
        self.positions = 0
        self.all_n = collections.Counter()   # method -> all GB positions right
        self.all_total = 0
        self.forms = collections.defaultdict(collections.Counter)  # char -> right forms
        self.errors = collections.Counter()  # (context, want, got) of the library

    def add(self, simp, trad, weight, got, first, s2t, s2tw, ambiguous, opencc_first):
        for i, ch in enumerate(simp):
            if ord(ch) < 0x80 or ch == "?" or not HAN.match(ch):
                continue
            want = trad[i]
            results = {"library": big5_char(got[i]), "first": big5_char(first[ch]),
                       "opencc 1st": opencc_first.get(ch, want), "s2t": s2t[i], "s2tw": s2tw[i]}
            self.all_total += weight
            for m, r in results.items():
                self.all_n[m] += weight * (r == want)
            if ch in ambiguous and want in ambiguous[ch]:
                self.total += weight
                self.positions += 1
                for m, r in results.items():
                    self.n[m] += weight * (r == want)
                self.forms[ch][want] += weight
                if results["library"] != want:
                    self.errors[(simp[max(0, i - 1):i + 2], want, results["library"])] += weight

    def best_fixed(self):
        return sum(c.most_common(1)[0][1] for c in self.forms.values())


def opencc_same_length(lines, config):
    return corpus.opencc_lines(lines, config)


def measure(lines_by_source, results_by_source, ambiguous, opencc_first, scores):
    for source, pairs in lines_by_source.items():
        simp = [gb_text(s) for s, _, _ in pairs]
        s2t = opencc_same_length(simp, "s2t")
        s2tw = opencc_same_length(simp, "s2tw")
        got, first = results_by_source[source]
        sc = scores.setdefault(source, Score())
        for k, (s, t, w) in enumerate(pairs):
            if len(s2t[k]) != len(s) or len(s2tw[k]) != len(s):
                continue
            sc.add(simp[k], t, w, got[k], first, s2t[k], s2tw[k], ambiguous, opencc_first)


def report(title, scores, errors):
    print(title)
    print("%-16s %9s %9s %9s %10s %9s %9s %9s %9s %9s" % (
        "source", "positions", "library", "cand. 1", "OpenCC 1st", "cut", "best 1:1", "s2t",
        "s2tw", "all lib"))
    total = Score()
    for source, sc in scores.items():
        row(source, sc)
        total.total += sc.total
        total.positions += sc.positions
        total.n.update(sc.n)
        total.all_total += sc.all_total
        total.all_n.update(sc.all_n)
        for ch, c in sc.forms.items():
            total.forms[ch].update(c)
        total.errors.update(sc.errors)
    if len(scores) > 1:
        row("all", total)
    if total.total:
        lib_err = total.total - total.n["library"]
        first_err = total.total - total.n["first"]
        base_err = total.total - total.n["opencc 1st"]
        print("errors at these positions: library %.0f, candidate 1 %.0f, OpenCC's first form "
              "%.0f (cut by %.1f%%), s2tw %.0f" %
              (lib_err, first_err, base_err, 100.0 * (base_err - lib_err) / max(1, base_err),
               total.total - total.n["s2tw"]))
    if errors:
        print("most frequent errors of the library (text, right form > library's form, weight):")
        for source, sc in list(scores.items()) + ([("all", total)] if len(scores) > 1 else []):
            print("  %s: %s" % (source, "; ".join(
                "%s %s>%s %.0f" % (ctx.strip(), want, got, n)
                for (ctx, want, got), n in sc.errors.most_common(errors))))
    print()
    return total


def row(name, sc):
    def pct(k):
        return "%.2f%%" % (100.0 * k / sc.total) if sc.total else "-"
    base_err = sc.total - sc.n["opencc 1st"]
    cut = "%.1f%%" % (100.0 * (base_err - (sc.total - sc.n["library"])) / base_err) \
        if base_err else "-"
    print("%-16s %9d %9s %9s %10s %9s %9s %9s %9s %9s" % (
        name, sc.positions, pct(sc.n["library"]), pct(sc.n["first"]), pct(sc.n["opencc 1st"]),
        cut, pct(sc.best_fixed()), pct(sc.n["s2t"]), pct(sc.n["s2tw"]),
        "%.2f%%" % (100.0 * sc.all_n["library"] / sc.all_total) if sc.all_total else "-"))


def ambiguous_chars(first=None):
    """{GB char: its traditional forms} where OpenCC gives several; with
    first a dict, OpenCC's first form of each is put into it."""
    with tempfile.TemporaryDirectory() as tmp:
        st = gen_b2g.load_dict("STCharacters", tmp)
        tw = gen_b2g.load_dict("TWVariants", tmp)
    out = {}
    for _, ch in gen_b2g.gb_chars():
        if ch is not None:
            forms = gen_b2g.traditional_forms(ch, st, tw)
            if len(forms) > 1:
                out[ch] = set(forms)
                if first is not None:
                    first[ch] = forms[0]
    return out


def generate(tables, gen_args, jobs):
    """Runs gen_b2g.py for each (output, extra arguments), jobs at a time."""
    pending = list(tables)
    running = []
    while pending or running:
        while pending and len(running) < jobs:
            out, extra = pending.pop(0)
            running.append(subprocess.Popen(
                [sys.executable, os.path.join(HERE, "gen_b2g.py"), "-o", out] + extra +
                gen_args, stderr=subprocess.DEVNULL))
        proc = running.pop(0)
        if proc.wait() != 0:
            for p in running:
                p.wait()
            raise SystemExit("accuracy: gen_b2g.py failed (%s)" % " ".join(proc.args))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(*sys.argv[2:6])
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("library")
    parser.add_argument("--folds", type=int, default=5)
    parser.add_argument("--table", help="measure every text with this table")
    parser.add_argument("--errors", type=int, default=12, help="most frequent errors shown")
    parser.add_argument("--gen-args", default="", help="more arguments for gen_b2g.py")
    parser.add_argument("--jobs", type=int, default=3, help="tables generated at once")
    args = parser.parse_args()
    library = os.path.abspath(args.library)
    opencc_first = {}
    ambiguous = ambiguous_chars(opencc_first)
    try:
        corpus.fetch(quiet=True)
    except corpus.FetchError as e:
        sys.exit("accuracy: %s" % e)
    docs = corpus.labelled_documents()
    with tempfile.TemporaryDirectory() as tmp:
        scores = {}
        folds = [None] if args.table else range(args.folds)
        if not args.table:
            tables = [(os.path.join(tmp, "fold%d.TAB" % fold),
                       ["--folds", str(args.folds), "--fold", str(fold)]) for fold in folds]
            if args.gen_args:
                tables.append((os.path.join(tmp, "QZB2G.TAB"), []))
            generate(tables, args.gen_args.split(), max(1, args.jobs))
        for fold in folds:
            if args.table:
                table = args.table
                held = docs
            else:
                table = os.path.join(tmp, "fold%d.TAB" % fold)
                held = [d for d in docs if corpus.held_out(d[1], args.folds, fold)]
            by_source = collections.OrderedDict()
            for source, _, pairs in held:
                by_source.setdefault(source, []).extend(pairs)
            results = {}
            for source, pairs in by_source.items():
                r = convert_with(library, table, [gb_text(s) for s, _, _ in pairs], tmp)
                results[source] = (r["codes"], r["first"])
            measure(by_source, results, ambiguous, opencc_first, scores)
        order = [s for s in ("firefox", "thunderbird", "libreoffice", "libreoffice-help",
                                  "libchewing", "fortunes-zh")
                 if s in scores]
        report("human-written zh-TW text, %s:" % (
            "with table %s" % args.table if args.table else
            "each document measured with a table generated without it (%d folds)" % args.folds),
               collections.OrderedDict((s, scores[s]) for s in order), args.errors)

        table = args.table or os.path.join(ROOT, "data", "QZB2G.TAB")
        if args.gen_args and not args.table:
            table = os.path.join(tmp, "QZB2G.TAB")  # generated above
        man = man_pages()
        simp = corpus.opencc_lines(man, "tw2s")
        pairs = [(s, t, 1) for s, t in zip(simp, man) if len(s) == len(t)]
        r = convert_with(library, table, [gb_text(s) for s, _, _ in pairs], tmp)
        man_scores = {}
        measure({"man pages": pairs}, {"man pages": (r["codes"], r["first"])}, ambiguous,
                opencc_first, man_scores)
        report("OpenCC-made text (zh_TW man pages), table %s:" % os.path.relpath(table),
               man_scores, args.errors)


if __name__ == "__main__":
    main()
