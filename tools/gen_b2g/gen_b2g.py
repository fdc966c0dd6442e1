#!/usr/bin/env python3
"""Generates QZB2G.TAB, the GB 2312 <-> Big5 table file, from local data.

    python3 tools/gen_b2g/gen_b2g.py -o data/QZB2G.TAB

Sources (nothing is downloaded):
  * Python's codecs "gb2312" and "cp950": the Unicode mappings of GB 2312
    (EUC form) and of Big5 in its code-page-950 form.
  * OpenCC's dictionaries (Debian package libopencc-data, turned into text
    with opencc_dict): STCharacters (simplified to traditional characters,
    the most common form first), STPhrases (simplified to traditional
    phrases), TSCharacters (traditional to simplified characters) and
    TWVariants (the forms preferred in Taiwan).

File layout (every word unsigned 16-bit little-endian; codes stored minus
0x3F3F modulo 65536):
  0      126 bytes  header: identification, generator and source versions
  126    1 word     file offset of the Big5-to-GB block (29088)
  128    28960      GB-to-Big5 block
           main table: 8460 words, word (lead-0xA1)*94 + (trail-0xA1) for
             GB leads 0xA1..0xFA and trails 0xA1..0xFE; a Big5 code, or a
             candidate entry number 0..254 (no bias)
           entry offsets: 256 words, byte offsets into the candidate area
           candidate area: 11528 bytes of entries
  29088  28960      Big5-to-GB block: 14480 words, word (lead-0xA1)*157 + c
           with c = trail-0x40 (0x40..0x7E) or 63 + trail-0xA1 (0xA1..0xFE)

A candidate entry: the Big5 candidates (lead-0x3F, trail), then rules. A
byte n of 1..4 opens the rules that select candidate n, matched against
the previous GB character; "=" switches to the next GB character; a rule
is the GB character as (lead-0x3F, trail). The first rule that matches
decides; without a match candidate 1 stands.

Choice of the traditional forms. A GB character's forms are its
STCharacters forms in OpenCC's order, each replaced by its Taiwan variant
where TWVariants has one that Big5 encodes; the forms Big5 cannot encode
are dropped (at most four are kept). With one form left the main table
holds its code; with several, an entry; with none, the Big5 white square
0xA1BC. Big5 to GB takes the first simplified form of TSCharacters that
GB 2312 encodes, else the character itself, else the GB white square
0xA1F5.

Context rules are learnt from the phrases: every phrase gives, for each
character with several forms, an example (previous character, next
character, the form the phrase has). For each such character a decision
list is built greedily: the rule (previous or next character, candidate)
that fixes the most examples still undecided, less those it breaks that
candidate 1 had right, is taken while that gain is at least
--min-gain. Entries are then ordered by the total gain of their rules and
rules are dropped, least worth first, until the candidate area fits.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

GENERATOR_VERSION = 1
OPENCC_DIR = "/usr/share/opencc"
BIAS = 0x3F3F
G2B_MAIN_WORDS = 8460
CANDIDATE_BYTES = 11528
MAX_ENTRIES = 255
MAX_CANDIDATES = 4
BIG5_SUBSTITUTE = 0xA1BC
GB_SUBSTITUTE = 0xA1F5
B2G_WORDS = 14480
B2G_OFFSET = 128 + 28960


def opencc_version():
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libopencc-data"],
                             capture_output=True, text=True, check=True)
        return out.stdout.strip() or "unknown"
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def load_dict(name, workdir):
    """An OpenCC dictionary as {key: [values]}, via opencc_dict."""
    out = os.path.join(workdir, name + ".txt")
    subprocess.run(["opencc_dict", "-i", os.path.join(OPENCC_DIR, name + ".ocd2"), "-o", out,
                    "-f", "ocd2", "-t", "text"], check=True)
    result = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            key, values = line.split("\t", 1)
            result[key] = values.split(" ")
    return result


def big5_code(ch):
    try:
        b = ch.encode("cp950")
    except UnicodeEncodeError:
        return None
    return (b[0] << 8 | b[1]) if len(b) == 2 and b[0] >= 0xA1 else None


def gb_code(ch):
    try:
        b = ch.encode("gb2312")
    except UnicodeEncodeError:
        return None
    return (b[0] << 8 | b[1]) if len(b) == 2 else None


def gb_chars():
    """(code, character) for every GB 2312 code in the main table's range."""
    for lead in range(0xA1, 0xFB):
        for trail in range(0xA1, 0xFF):
            try:
                ch = bytes([lead, trail]).decode("gb2312")
            except UnicodeDecodeError:
                ch = None
            yield lead << 8 | trail, ch


def traditional_forms(ch, st, tw):
    """The Big5-encodable traditional forms of a simplified character."""
    forms = []
    for form in st.get(ch, [ch]):
        for f in (tw.get(form, [form])[0], form):
            if big5_code(f) is not None:
                if f not in forms:
                    forms.append(f)
                break
    return forms[:MAX_CANDIDATES]


def tw_form(ch, tw):
    f = tw.get(ch, [ch])[0]
    return f if big5_code(f) is not None else ch


def held_out(phrase, holdout):
    return holdout > 0 and zlib.crc32(phrase.encode("utf-8")) % 10 < holdout


def examples_by_char(phrases, candidates, tw, holdout):
    """{char: [(prev, next, target index)]} from the training phrases."""
    examples = {}
    for simp in sorted(phrases):
        if held_out(simp, holdout):
            continue
        trad = phrases[simp][0]
        if len(trad) != len(simp):
            continue
        for i, ch in enumerate(simp):
            cands = candidates.get(ch)
            if cands is None:
                continue
            form = tw_form(trad[i], tw)
            if form not in cands:
                continue
            prev = simp[i - 1] if i > 0 else None
            nxt = simp[i + 1] if i + 1 < len(simp) else None
            examples.setdefault(ch, []).append((prev, nxt, cands.index(form)))
    return examples


def learn_rules(examples, min_gain):
    """A decision list [(mode, context char, candidate index, gain)]."""
    pending = [e for e in examples if e[0] is not None and gb_code(e[0]) or
               e[1] is not None and gb_code(e[1])]
    rules = []
    while pending:
        score = {}
        for prev, nxt, target in pending:
            for mode, ctx in (("prev", prev), ("next", nxt)):
                if ctx is None or gb_code(ctx) is None:
                    continue
                for cand in range(1, MAX_CANDIDATES):
                    key = (mode, ctx, cand)
                    delta = (target == cand) - (target == 0)
                    score[key] = score.get(key, 0) + delta
        if not score:
            break
        # Highest gain; ties by a fixed order so the output is deterministic.
        best = max(score.items(), key=lambda kv: (kv[1], kv[0][0] == "prev",
                                                  -gb_code(kv[0][1]), -kv[0][2]))
        (mode, ctx, cand), gain = best
        if gain < min_gain:
            break
        rules.append((mode, ctx, cand, gain))
        pending = [e for e in pending if (e[0] if mode == "prev" else e[1]) != ctx]
    return rules


def encode_entry(cands, rules):
    out = bytearray()
    for f in cands:
        code = big5_code(f)
        out += bytes([(code >> 8) - 0x3F, code & 0xFF])
    number, mode = None, None
    for rmode, ctx, cand, _ in rules:
        n = cand + 1
        if n != number or (rmode == "prev" and mode == "next"):
            out.append(n)
            number, mode = n, "prev"
        if rmode == "next" and mode == "prev":
            out.append(0x3D)
            mode = "next"
        code = gb_code(ctx)
        out += bytes([(code >> 8) - 0x3F, code & 0xFF])
    return bytes(out)


def group_rules(rules):
    """Orders a decision list so that rules of one candidate and mode sit
    together where that changes no decision: a rule moves before an
    earlier one when no example can meet both (two rules of the same mode
    never can; rules of different modes always might)."""
    ordered = []
    for rule in rules:
        pos = len(ordered)
        # Move back over rules of the same mode (disjoint contexts) until
        # one of the same group is reached.
        j = len(ordered)
        while j > 0 and ordered[j - 1][0] == rule[0]:
            j -= 1
            if ordered[j][2] == rule[2]:
                pos = j + 1
                break
        ordered.insert(pos, rule)
    return ordered


def build(args):
    with tempfile.TemporaryDirectory() as workdir:
        st = load_dict("STCharacters", workdir)
        stp = load_dict("STPhrases", workdir)
        ts = load_dict("TSCharacters", workdir)
        tw = load_dict("TWVariants", workdir)

    main = [0] * G2B_MAIN_WORDS
    candidates = {}
    gb_index = {}
    for code, ch in gb_chars():
        index = ((code >> 8) - 0xA1) * 94 + ((code & 0xFF) - 0xA1)
        gb_index[ch] = index
        forms = traditional_forms(ch, st, tw) if ch is not None else []
        if len(forms) == 1:
            main[index] = (big5_code(forms[0]) - BIAS) & 0xFFFF
        elif not forms:
            main[index] = (BIG5_SUBSTITUTE - BIAS) & 0xFFFF
        else:
            main[index] = (big5_code(forms[0]) - BIAS) & 0xFFFF  # until given an entry
            candidates[ch] = forms

    examples = examples_by_char(stp, candidates, tw, args.holdout)
    learnt = {ch: group_rules(learn_rules(examples.get(ch, []), args.min_gain))
              for ch in candidates}
    # Entries in GB code order; the entry numbers go to the characters whose
    # rules are worth most when there are more than 255.
    worth = sorted(candidates, key=lambda ch: (-sum(r[3] for r in learnt[ch]), gb_code(ch)))
    chosen = set(worth[:MAX_ENTRIES])
    entry_chars = sorted(chosen, key=gb_code)

    def total_size():
        return sum(len(encode_entry(candidates[ch], learnt[ch])) for ch in entry_chars)

    # Drop the rules worth least until the candidate area fits.
    while total_size() > CANDIDATE_BYTES:
        ch = min((c for c in entry_chars if learnt[c]),
                 key=lambda c: (min(r[3] for r in learnt[c]), gb_code(c)))
        weakest = min(range(len(learnt[ch])), key=lambda i: (learnt[ch][i][3], -i))
        del learnt[ch][weakest]

    area = bytearray()
    offsets = []
    for k, ch in enumerate(entry_chars):
        offsets.append(len(area))
        area += encode_entry(candidates[ch], learnt[ch])
        main[gb_index[ch]] = k
    while len(offsets) < 256:
        offsets.append(len(area))
    area += bytes(CANDIDATE_BYTES - len(area))

    b2g = []
    for lead in range(0xA1, 0xFE):
        for col in range(157):
            trail = 0x40 + col if col < 63 else 0xA1 + col - 63
            if len(b2g) == B2G_WORDS:
                break
            try:
                ch = bytes([lead, trail]).decode("cp950")
            except UnicodeDecodeError:
                ch = None
            code = None
            if ch is not None:
                for form in ts.get(ch, []) + [ch]:
                    code = gb_code(form)
                    if code is not None and code >= 0xA1A1:
                        break
                    code = None
            b2g.append(((code or GB_SUBSTITUTE) - BIAS) & 0xFFFF)

    header = ("QZB2G.TAB GB2312<->Big5 table; gen_b2g.py %d; OpenCC data %s; "
              "Python codecs gb2312+cp950; holdout %d" %
              (GENERATOR_VERSION, opencc_version(), args.holdout)).encode("ascii")
    if len(header) > 125:
        sys.exit("header too long")
    header = header + b"\x1a" + bytes(126 - len(header) - 1)
    data = (header + struct.pack("<H", B2G_OFFSET) + struct.pack("<8460H", *main) +
            struct.pack("<256H", *offsets) + bytes(area) + struct.pack("<14480H", *b2g))
    assert len(data) == B2G_OFFSET + 2 * B2G_WORDS
    with open(args.output, "wb") as f:
        f.write(data)
    rules = sum(len(learnt[ch]) for ch in entry_chars)
    used = offsets[len(entry_chars)]
    print("entries %d of %d, candidate area %d of %d bytes, %d rules, %d characters "
          "with several forms" % (len(entry_chars), MAX_ENTRIES, used, CANDIDATE_BYTES, rules,
                                  len(candidates)), file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--holdout", type=int, default=0,
                        help="leave out tenths of the phrase list from rule learning (0..9)")
    parser.add_argument("--min-gain", type=int, default=1)
    build(parser.parse_args())


if __name__ == "__main__":
    main()
