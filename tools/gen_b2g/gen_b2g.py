#!/usr/bin/env python3
"""Generates QZB2G.TAB, the GB 2312 <-> Big5 table file. (One script, as
every generator here is: its passes feed each other in order.)

    python3 tools/gen_b2g/gen_b2g.py -o data/QZB2G.TAB

Sources:
  * Python's codecs "gb2312" and "cp950": the Unicode mappings of GB 2312
    (EUC form) and of Big5 in its code-page-950 form.
  * OpenCC's dictionaries (Debian package libopencc-data, turned into text
    with opencc_dict): STCharacters (simplified to traditional characters,
    the most common form first), STPhrases (simplified to traditional
    phrases), TSCharacters (traditional to simplified characters) and
    TWVariants (the forms preferred in Taiwan).
  * Human-written zh-TW text from pinned Debian packages, each line beside
    its simplified form (corpus.py: the packages are downloaded with apt
    into a cache folder and unpacked, never installed).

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
STCharacters forms, each replaced by its Taiwan variant where TWVariants
has one that Big5 encodes, and the forms the training text gives it in at
least --min-form lines; forms Big5 cannot encode are dropped, at most four
are kept, ordered by their weight in the training text (ties by their
count in OpenCC's phrases, then OpenCC's order). Candidate 1, what a conversion without
context gives, is the first of OpenCC's own forms in that order, unless a
cross-validation inside the training examples (--first-folds folds by
document, or by phrase) finds that rules learnt with another of OpenCC's
forms first make fewer errors in every fold: candidate 1 decides the
contexts no rule knows, which the most frequent form need not win. A
form only the text has is chosen by rules alone. With one form the main table
holds its code; with several, an entry; with none, the Big5 white square
0xA1BC. Big5 to GB takes the first simplified form of TSCharacters that
GB 2312 encodes, else the character itself, else the GB white square
0xA1F5.

Context rules are learnt from examples (previous character, next
character, the form the text has) with weights: every position of the
training text (a libchewing phrase weighs by its frequency), and the inner
positions of OpenCC's phrases at --phrase-weight each. For each character:
  1. rules are chosen greedily: the rule (previous or next character,
     candidate) that fixes the most weight of the examples still
     undecided, less what it breaks that candidate 1 had right, is taken
     while that gain is at least --min-gain;
  2. they are ordered by how far their context moves the odds of its
     candidate from the character's own (the context's shares among the
     examples, drawn towards the character's own shares), since where a
     previous-character and a next-character rule both match the earlier
     decides; a context that favours candidate 1 gets a "keep candidate 1"
     rule where a training example needs it against a weaker rule of the
     other side;
  3. rules of one candidate and side are gathered into groups wherever
     that changes no result.
Then, over all entries, the rules expected to gain least are dropped until
the candidate area fits. With --folds K --fold I the training documents
of one fold of K (by a checksum of the document's name) are left out, with
--leave-out a whole source, and with --holdout N tenths of OpenCC's
phrases, for measuring.
"""

import argparse
import collections
import heapq
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tablesum"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import corpus  # noqa: E402
import tablesum  # noqa: E402

GENERATOR_VERSION = 5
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


def phrase_held_out(phrase, holdout):
    return holdout > 0 and zlib.crc32(phrase.encode("utf-8")) % 10 < holdout


def gb_neighbour(ch):
    """A neighbour as the rules see it: a GB 2312 character, else none."""
    return ch if ch is not None and gb_code(ch) is not None else None


def candidate_positions(simp, forms, candidates):
    """(char, previous, next, index of its form among its candidates) at
    each place of simp whose traditional form is one of its candidates."""
    for i, ch in enumerate(simp):
        cands = candidates.get(ch)
        if cands is None or forms[i] not in cands:
            continue
        prev = gb_neighbour(simp[i - 1]) if i > 0 else None
        nxt = gb_neighbour(simp[i + 1]) if i + 1 < len(simp) else None
        yield ch, prev, nxt, cands.index(forms[i])


def text_examples(pairs, candidates):
    """{char: Counter((prev, next, target index))} from labelled lines."""
    examples = {}
    for simp, trad, weight in pairs:
        for ch, prev, nxt, index in candidate_positions(simp, trad, candidates):
            examples.setdefault(ch, collections.Counter())[(prev, nxt, index)] += weight
    return examples


def phrase_examples(phrases, candidates, tw, holdout):
    """{char: Counter((prev, next, target index))} from OpenCC's phrases,
    each phrase once, only its inner positions."""
    examples = {}
    for simp in sorted(phrases):
        if phrase_held_out(simp, holdout):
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
            prev = gb_neighbour(simp[i - 1]) if i > 0 else None
            nxt = gb_neighbour(simp[i + 1]) if i + 1 < len(simp) else None
            examples.setdefault(ch, collections.Counter())[(prev, nxt, cands.index(form))] += 1
    return examples


def merged(text, phrases, phrase_weight):
    """Weighted examples [(prev, next, target, weight)] of one character."""
    weights = collections.Counter()
    for key, n in (text or {}).items():
        weights[key] += n
    for key, n in (phrases or {}).items():
        weights[key] += n * phrase_weight
    return sorted(((p, n, t, w) for (p, n, t), w in weights.items()),
                  key=lambda e: (gb_code(e[0]) if e[0] else 0, gb_code(e[1]) if e[1] else 0, e[2]))


def learn_rules(examples, ncand, min_gain):
    """A decision list [(mode, context char, candidate index, gain)].

    Each round takes the rule (previous or next character, candidate) that
    fixes the most weight of the examples still undecided, less what it
    breaks that candidate 1 had right, while that gain is at least
    min_gain; the examples of its context are then decided. The gains are
    kept up to date as examples are decided, in a heap whose entries go
    stale when their rule's gain changes, rather than counted afresh each
    round (the inner cross-validation below learns many lists)."""
    pending = [e for e in examples if e[0] is not None or e[1] is not None]
    score = {}
    by_context = {}
    for k, (prev, nxt, target, weight) in enumerate(pending):
        for mode, ctx in (("prev", prev), ("next", nxt)):
            if ctx is None:
                continue
            by_context.setdefault((mode, ctx), []).append(k)
            for cand in range(1, ncand):
                delta = (target == cand) - (target == 0)
                if delta:
                    key = (mode, ctx, cand)
                    score[key] = score.get(key, 0) + delta * weight
    # Highest gain first; ties by a fixed order so the output is deterministic.
    order = {key: (key[0] != "prev", gb_code(key[1]), key[2]) for key in score}
    heap = [(-round(v, 9), order[key], key) for key, v in score.items()]
    heapq.heapify(heap)
    decided = [False] * len(pending)
    changed = set()
    rules = []
    while heap:
        for key in changed:
            if key in score:
                heapq.heappush(heap, (-round(score[key], 9), order[key], key))
        changed.clear()
        gain, _, key = heapq.heappop(heap)
        if key not in score or round(score[key], 9) != -gain:
            continue  # stale
        gain = score[key]
        if round(gain, 9) < min_gain:
            break
        mode, ctx, cand = key
        rules.append((mode, ctx, cand, gain))
        for k in by_context[(mode, ctx)]:
            if decided[k]:
                continue
            decided[k] = True
            prev, nxt, target, weight = pending[k]
            for m, c in (("prev", prev), ("next", nxt)):
                if c is None:
                    continue
                for other in range(1, ncand):
                    delta = (target == other) - (target == 0)
                    if delta:
                        score[(m, c, other)] -= delta * weight
                        changed.add((m, c, other))
        for other in range(1, ncand):
            score.pop((mode, ctx, other), None)
    return rules


def grouped_examples(pairs, groups, phrases, candidates, tw, holdout, phrase_weight):
    """{char: [(prev, next, target index, weight, group)]}: the examples of
    the text and of the phrase list, each with the group it comes from (a
    document, or a phrase by its simplified form)."""
    out = {}

    def add(simp, forms, group, weight):
        for ch, prev, nxt, index in candidate_positions(simp, forms, candidates):
            out.setdefault(ch, []).append((prev, nxt, index, weight, group))

    for (simp, trad, weight), group in zip(pairs, groups):
        add(simp, trad, group, weight)
    for simp in sorted(phrases):
        if phrase_held_out(simp, holdout):
            continue
        trad = phrases[simp][0]
        if len(trad) == len(simp):
            add(simp, [tw_form(f, tw) for f in trad], simp, phrase_weight)
    return out


def decide(rules, prev, nxt):
    """The candidate index a decision list gives an example."""
    for mode, ctx, cand, _ in rules:
        if ctx == (prev if mode == "prev" else nxt):
            return cand
    return 0


def inner_errors(grouped, ncand, first, min_gain, folds):
    """The errors of the decision lists learnt with candidate index first
    as candidate 1, one for each fold of a cross-validation over the
    groups of the training examples: each fold's examples are decided by
    a list learnt from the other folds."""
    perm = [first] + [i for i in range(ncand) if i != first]
    where = {t: perm.index(t) for t in range(ncand)}
    errors = []
    for fold in range(folds):
        train = collections.Counter()
        test = []
        for prev, nxt, t, w, group in grouped:
            if zlib.crc32(group.encode("utf-8")) % folds == fold:
                test.append((prev, nxt, where[t], w))
            else:
                train[(prev, nxt, where[t])] += w
        ex = sorted(((p, n, t, w) for (p, n, t), w in train.items()),
                    key=lambda e: (gb_code(e[0]) if e[0] else 0, gb_code(e[1]) if e[1] else 0,
                                   e[2]))
        rules = ordered_rules(ex, learn_rules(ex, ncand, min_gain), ncand)
        errors.append(sum(w for p, n, t, w in test if decide(rules, p, n) != t))
    return errors


def first_by_cross_validation(ch, cands, listed, grouped, min_gain, folds):
    """The candidates with candidate 1 chosen by cross-validation inside the
    training examples: another of OpenCC's forms goes first when the lists
    learnt with it make fewer errors in every fold. Counting the forms
    favours the form most contexts take, though rules decide those
    contexts anyway; what candidate 1 decides is the contexts no rule
    knows, and this measures that."""
    if len(listed) < 2 or not grouped:
        return cands
    errors = {i: inner_errors(grouped, len(cands), i, min_gain, folds) for i in listed}
    best = min(listed, key=lambda i: (sum(errors[i]), i))
    if best == 0 or not all(a < b for a, b in zip(errors[best], errors[0])):
        return cands
    return [cands[best]] + [f for i, f in enumerate(cands) if i != best]


CONFIDENCE_SMOOTHING = 0.5


def context_counts(examples):
    """{(mode, context char): Counter of target weights} over the examples."""
    counts = {}
    for prev, nxt, target, weight in examples:
        for mode, ctx in (("prev", prev), ("next", nxt)):
            if ctx is not None:
                counts.setdefault((mode, ctx), collections.Counter())[target] += weight
    return counts


def smoothed(counts, prior, ncand):
    """The candidate shares of a context, drawn towards the character's own
    shares so that a context met once is not taken for certain."""
    total = sum(counts.values())
    n = sum(prior.values())
    return [(counts[t] + CONFIDENCE_SMOOTHING * (prior[t] + 1) / (n + ncand)) /
            (total + CONFIDENCE_SMOOTHING) for t in range(ncand)]


def first_two(position, prev, nxt):
    """The positions of the rules an example meets, earliest first."""
    return sorted(i for i in (position.get(("prev", prev)), position.get(("next", nxt)))
                  if i is not None)


def ordered_rules(examples, learnt, ncand):
    """The learnt rules ordered by what their context tells, with "keep
    candidate 1" rules.

    A rule is (mode, context, candidate index, shares of its context). Only
    a previous-character rule and a next-character rule can both match, and
    then the earlier one decides; so the rule whose context moves the odds
    of its candidate furthest from the character's own shares goes first.
    A context whose likeliest candidate is candidate 1 gets a rule of its
    own where it would otherwise leave an example it decides to a weaker
    rule of the other side that chooses wrongly."""
    prior = collections.Counter()
    for _, _, t, w in examples:
        prior[t] += w
    counts = context_counts(examples)
    chosen = {(mode, ctx): cand for mode, ctx, cand, _ in learnt}
    rules = []
    for (mode, ctx), c in sorted(counts.items(), key=lambda kv: (kv[0][0], gb_code(kv[0][1]))):
        shares = smoothed(c, prior, ncand)
        if (mode, ctx) in chosen:
            rules.append((mode, ctx, chosen[(mode, ctx)], shares))
        elif max(range(ncand), key=lambda t: (shares[t], -t)) == 0:
            rules.append((mode, ctx, 0, shares))
    # How far a context moves the odds of its candidate from the
    # character's own: 皇 before 后 (後 almost everywhere else) says more
    # than 在 after it, though 后在 is nearly always 後在.
    base = smoothed(collections.Counter(), prior, ncand)

    def lift(rule):
        share, own = rule[3][rule[2]], base[rule[2]]
        return math.log(share / (1 - share + 1e-12)) - math.log(own / (1 - own + 1e-12))

    rules.sort(key=lambda r: (-round(lift(r), 9), r[0], gb_code(r[1]), r[2]))
    position = {(r[0], r[1]): i for i, r in enumerate(rules)}
    protecting = set()
    for prev, nxt, target, _ in examples:
        met = first_two(position, prev, nxt)
        if len(met) == 2 and rules[met[0]][2] == 0 and rules[met[1]][2] != 0:
            protecting.add(met[0])
    return [r for i, r in enumerate(rules) if r[2] != 0 or i in protecting]


def rule_worth(rules, examples):
    """What each rule is expected to gain, in examples decided rightly.

    Counted on the training examples with the shares of the rule's context
    rather than the examples' own targets, so that a rule met once is worth
    less than one met often: an example the rule decides gains the share of
    its candidate less the share of the candidate it would get without it;
    an example that an earlier rule of the other side decides gains the
    share of its candidate over candidate 1 (another neighbour, in other
    text, might not have that earlier rule)."""
    position = {(r[0], r[1]): i for i, r in enumerate(rules)}
    worth = [0.0] * len(rules)
    for prev, nxt, _, weight in examples:
        met = first_two(position, prev, nxt)
        if not met:
            continue
        rule = rules[met[0]]
        fallback = rules[met[1]][2] if len(met) > 1 else 0
        worth[met[0]] += weight * (rule[3][rule[2]] - rule[3][fallback])
        if len(met) > 1:
            later = rules[met[1]]
            worth[met[1]] += weight * (later[3][later[2]] - later[3][0])
    return worth


def layout(rules):
    """The rules as groups [(candidate index, mode, [contexts])] in entry order.

    A rule joins an earlier group of its candidate and mode when no rule in
    between could decide differently for the same example: rules of one
    mode never match together, and a rule of the other mode that selects
    the same candidate gives the same result whichever comes first."""
    groups = []
    for mode, ctx, cand, _ in rules:
        barrier = -1
        for i in range(len(groups) - 1, -1, -1):
            if groups[i][1] != mode and groups[i][0] != cand:
                barrier = i
                break
        for i in range(barrier + 1, len(groups)):
            if groups[i][0] == cand and groups[i][1] == mode:
                groups[i][2].append(ctx)
                break
        else:
            groups.append((cand, mode, [ctx]))
    return groups


def encode_entry(cands, rules):
    out = bytearray()
    for f in cands:
        code = big5_code(f)
        out += bytes([(code >> 8) - 0x3F, code & 0xFF])
    last = None
    for cand, mode, contexts in layout(rules):
        if mode == "next" and last == (cand, "prev"):
            out.append(0x3D)
        else:
            out.append(cand + 1)
            if mode == "next":
                out.append(0x3D)
        last = (cand, mode)
        for ctx in contexts:
            code = gb_code(ctx)
            out += bytes([(code >> 8) - 0x3F, code & 0xFF])
    return bytes(out)


def form_counts(pairs):
    """{simplified char: Counter of its traditional forms} in labelled lines:
    their weights, and how many lines have them."""
    weights = collections.defaultdict(collections.Counter)
    lines = collections.defaultdict(collections.Counter)
    for simp, trad, weight in pairs:
        for a, b in zip(simp, trad):
            weights[a][b] += weight
            lines[a][b] += 1
    return weights, lines


def candidate_forms(ch, st, tw, ts, seen, met, phrase_seen, args):
    """A GB character's Big5 candidates, likeliest first (at most four).

    OpenCC's forms, and the forms the training text gives it in at least
    --min-form lines (a traditional character whose simplified form it
    is); ordered by their weight in the training text, then their count in
    the phrase list, then OpenCC's order, except that candidate 1 is the
    first of OpenCC's forms in that order."""
    forms = traditional_forms(ch, st, tw)
    listed = len(forms)
    for f, n in sorted(met.items(), key=lambda kv: (-kv[1], kv[0])):
        if (n >= args.min_form and f not in forms and big5_code(f) is not None and
                (f == ch or ch in ts.get(f, []))):
            forms.append(f)
    # The phrase list only breaks ties: it holds mostly the exceptions (and
    # many names), so its majority form is often not the common one.
    score = {f: (round(seen.get(f, 0), 9), phrase_seen.get(f, 0)) for f in forms}
    order = sorted(range(len(forms)), key=lambda i: (-score[forms[i]][0], -score[forms[i]][1], i))
    # Candidate 1, what a conversion without context gives, stays one of
    # OpenCC's forms; a form only the training text has is chosen by rules.
    if listed:
        first = next(i for i in order if i < listed)
        order = [first] + [i for i in order if i != first]
    return [forms[i] for i in order][:MAX_CANDIDATES]


def phrase_form_counts(phrases, tw, holdout):
    counts = collections.defaultdict(collections.Counter)
    for simp in sorted(phrases):
        if phrase_held_out(simp, holdout):
            continue
        trad = phrases[simp][0]
        if len(trad) == len(simp):
            for a, b in zip(simp, trad):
                counts[a][tw_form(b, tw)] += 1
    return counts


def training_pairs(args, docs=None):
    """The labelled lines of the documents not held out, the documents, and
    the group of each line for cross-validation inside the training text:
    its document, or for libchewing its phrase by its simplified form (as
    OpenCC's phrases are grouped: both spellings of a word and the phrase
    list's entry for it fall together)."""
    docs = corpus.labelled_documents() if docs is None else docs
    pairs, groups = [], []
    for source, doc, ps in docs:
        if source in args.leave_out or corpus.held_out(doc, args.folds, args.fold):
            continue
        pairs += ps
        groups += [s if source == "libchewing" else doc for s, _, _ in ps]
    return pairs, docs, groups


def big5_to_gb_words(ts):
    """The Big5-to-GB block, stored: the GB code of each Big5 character."""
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
    return b2g


def header_text(args):
    header = ("QZB2G.TAB GB2312<->Big5; gen_b2g.py %d; OpenCC %s; zh-TW text %s; "
              "codecs gb2312+cp950" % (GENERATOR_VERSION, opencc_version(), corpus.digest())
              ).encode("ascii")
    if args.folds or args.holdout or args.leave_out:
        header += b"; holdout"
    return header


def verify_without_text(path):
    """What can be checked of a table without its training text: the trailer,
    the header, the Big5-to-GB block byte for byte, and that every GB
    character converts to one of its traditional forms (candidate 1 one of
    OpenCC's) through well-formed entries. Returns a list of faults."""
    with tempfile.TemporaryDirectory() as workdir:
        st = load_dict("STCharacters", workdir)
        ts = load_dict("TSCharacters", workdir)
        tw = load_dict("TWVariants", workdir)
    with open(path, "rb") as f:
        data = f.read()
    try:
        content, name = tablesum.split(data)
    except ValueError as e:
        return ["trailer: %s" % e]
    faults = []
    if name != "QZB2G.TAB" or len(content) != B2G_OFFSET + 2 * B2G_WORDS:
        return ["not a QZB2G.TAB of %d bytes" % (B2G_OFFSET + 2 * B2G_WORDS)]
    want = header_text(argparse.Namespace(folds=0, holdout=0, leave_out=[]))
    if content[:len(want) + 1] != want + b"\x1a":
        faults.append("header: %r, expected %r" % (content[:len(want)], want))
    if content[B2G_OFFSET:] != struct.pack("<14480H", *big5_to_gb_words(ts)):
        faults.append("the Big5-to-GB block differs from a fresh generation")
    block = content[128:B2G_OFFSET]
    main = struct.unpack_from("<8460H", block)
    offsets = struct.unpack_from("<256H", block, 2 * G2B_MAIN_WORDS)
    area = block[2 * G2B_MAIN_WORDS + 512:]
    if list(offsets) != sorted(offsets) or offsets[-1] > CANDIDATE_BYTES:
        faults.append("entry offsets out of order or past the area")
        return faults

    def forms_of(ch):
        return {big5_code(f) for f in ts if ch in ts[f]} | {big5_code(ch)} - {None}

    for code, ch in gb_chars():
        v = main[((code >> 8) - 0xA1) * 94 + (code & 0xFF) - 0xA1]
        listed = {big5_code(f) for f in traditional_forms(ch, st, tw)} if ch else set()
        if v > 0xFF:
            got = (v + BIAS) & 0xFFFF
            ok = got == BIG5_SUBSTITUTE if not listed else got in forms_of(ch) | listed
            if not ok:
                faults.append("GB %04X: %04X is not a form of %s" % (code, got, ch))
            continue
        entry = area[offsets[v]:offsets[v + 1]] if v < MAX_ENTRIES else b""
        n = 0
        while n < len(entry) and entry[n] > 0x20:
            n += 1
        cands = [(entry[i] + 0x3F) << 8 | entry[i + 1] for i in range(0, n - 1, 2)]
        if not cands or n % 2 or cands[0] not in listed or \
                any(c not in forms_of(ch) | listed for c in cands):
            faults.append("GB %04X %s: entry %d has candidates %s" %
                          (code, ch, v, [hex(c) for c in cands]))
    return faults


def build(args):
    with tempfile.TemporaryDirectory() as workdir:
        st = load_dict("STCharacters", workdir)
        stp = load_dict("STPhrases", workdir)
        ts = load_dict("TSCharacters", workdir)
        tw = load_dict("TWVariants", workdir)
    try:
        corpus.fetch(quiet=True)
    except corpus.FetchError as e:
        print("gen_b2g: %s" % e, file=sys.stderr)
        sys.exit(3)
    pairs, _, groups = training_pairs(args)
    data, report = table_bytes(args, pairs, groups, st, stp, ts, tw)
    with open(args.output, "wb") as f:
        f.write(data)
    print(report, file=sys.stderr)


def table_bytes(args, pairs, groups, st, stp, ts, tw):
    """The table file learnt from the labelled lines, and a line saying how
    full it is."""
    seen, met = form_counts(pairs)
    phrase_seen = phrase_form_counts(stp, tw, args.holdout)

    main = [0] * G2B_MAIN_WORDS
    candidates = {}
    gb_index = {}
    for code, ch in gb_chars():
        index = ((code >> 8) - 0xA1) * 94 + ((code & 0xFF) - 0xA1)
        gb_index[ch] = index
        forms = (candidate_forms(ch, st, tw, ts, seen.get(ch, {}), met.get(ch, {}),
                                 phrase_seen.get(ch, {}), args)
                 if ch is not None else [])
        if not forms:
            main[index] = (BIG5_SUBSTITUTE - BIAS) & 0xFFFF
        else:
            main[index] = (big5_code(forms[0]) - BIAS) & 0xFFFF  # until given an entry
            if len(forms) > 1:
                candidates[ch] = forms

    changed = 0
    if args.first_folds > 1:
        grouped = grouped_examples(pairs, groups, stp, candidates, tw, args.holdout,
                                   args.phrase_weight)
        listed_forms = {ch: traditional_forms(ch, st, tw) for ch in candidates}
        for ch in sorted(candidates, key=gb_code):
            cands = candidates[ch]
            listed = [i for i, f in enumerate(cands) if f in listed_forms[ch]]
            chosen = first_by_cross_validation(ch, cands, listed, grouped.get(ch, []),
                                               args.min_gain, args.first_folds)
            if chosen != cands:
                changed += 1
                candidates[ch] = chosen
                main[gb_index[ch]] = (big5_code(chosen[0]) - BIAS) & 0xFFFF
    text = text_examples(pairs, candidates)
    phr = phrase_examples(stp, candidates, tw, args.holdout)
    examples = {ch: merged(text.get(ch), phr.get(ch), args.phrase_weight) for ch in candidates}
    learnt = {}
    for ch in sorted(candidates, key=gb_code):
        ex = examples[ch]
        n = len(candidates[ch])
        learnt[ch] = ordered_rules(ex, learn_rules(ex, n, args.min_gain), n)

    def worth(ch):
        return rule_worth(learnt[ch], examples[ch])

    # Entries in GB code order; the entry numbers go to the characters whose
    # rules are worth most when there are more than 255.
    by_worth = sorted(candidates, key=lambda ch: (-sum(worth(ch)), gb_code(ch)))
    entry_chars = sorted(by_worth[:MAX_ENTRIES], key=gb_code)

    def total_size():
        return sum(len(encode_entry(candidates[ch], learnt[ch])) for ch in entry_chars)

    # Drop the rules worth least, over all entries, until the candidate area
    # fits: each round a share of the rules still too many, the worth worked
    # out afresh since a rule's worth depends on the rules left beside it.
    while True:
        size = total_size()
        if size <= CANDIDATE_BYTES:
            break
        ranked = sorted((w, gb_code(ch), i, ch) for ch in entry_chars
                        for i, w in enumerate(worth(ch)))
        drop = {}
        for _, _, i, ch in ranked[:((size - CANDIDATE_BYTES) // 2 + 1) * 3 // 10 + 1]:
            drop.setdefault(ch, set()).add(i)
        for ch, gone in drop.items():
            learnt[ch] = [r for i, r in enumerate(learnt[ch]) if i not in gone]

    area = bytearray()
    offsets = []
    for k, ch in enumerate(entry_chars):
        offsets.append(len(area))
        area += encode_entry(candidates[ch], learnt[ch])
        main[gb_index[ch]] = k
    while len(offsets) < 256:
        offsets.append(len(area))
    area += bytes(CANDIDATE_BYTES - len(area))

    b2g = big5_to_gb_words(ts)
    header = header_text(args)
    if len(header) > 125:
        sys.exit("header too long")
    header = header + b"\x1a" + bytes(126 - len(header) - 1)
    data = (header + struct.pack("<H", B2G_OFFSET) + struct.pack("<8460H", *main) +
            struct.pack("<256H", *offsets) + bytes(area) + struct.pack("<14480H", *b2g))
    assert len(data) == B2G_OFFSET + 2 * B2G_WORDS
    data = tablesum.with_trailer(data, "QZB2G.TAB")  # after the layout: see tools/tablesum
    rules = sum(len(learnt[ch]) for ch in entry_chars)
    used = offsets[len(entry_chars)]
    return data, ("entries %d of %d, candidate area %d of %d bytes, %d rules, %d characters "
                  "with several forms, candidate 1 changed by cross-validation for %d" %
                  (len(entry_chars), MAX_ENTRIES, used, CANDIDATE_BYTES, rules, len(candidates),
                   changed))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--folds", type=int, default=0,
                        help="split the training documents into this many folds by a checksum "
                             "of their names (0: use them all)")
    parser.add_argument("--fold", type=int, default=0, help="the fold left out, for measuring")
    parser.add_argument("--leave-out", action="append", default=[], metavar="SOURCE",
                        help="train without this source (firefox, libchewing, ...)")
    parser.add_argument("--holdout", type=int, default=0,
                        help="leave out tenths of OpenCC's phrase list (0..9)")
    parser.add_argument("--min-gain", type=float, default=0.5,
                        help="least weight of examples a rule must win")
    parser.add_argument("--min-form", type=int, default=2,
                        help="least count in the training text that makes a form a candidate")
    parser.add_argument("--first-folds", type=int, default=3,
                        help="folds of the cross-validation inside the training text that "
                             "chooses candidate 1 (0: the form the text uses most)")
    parser.add_argument("--phrase-weight", type=float, default=0.5,
                        help="weight of an example of OpenCC's phrase list against one of "
                             "running text")
    parser.add_argument("--verify-without-text", action="store_true",
                        help="check the table named by -o as far as that can be done without "
                             "the training text (when its packages cannot be had)")
    args = parser.parse_args()
    if args.verify_without_text:
        faults = verify_without_text(args.output)
        for f in faults[:30]:
            print(f, file=sys.stderr)
        sys.exit(1 if faults else 0)
    build(args)


if __name__ == "__main__":
    main()
