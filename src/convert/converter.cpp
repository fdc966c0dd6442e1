// Converters: the source's decoder and the target's encoder joined through
// a block of code points (the pivot), with the policies, the issue reports,
// the character cut by a chunk end and the output that did not fit.
// Kept in one file of some 700 lines: the steps below share the
// converter's state and the order in which they must run.
//
// One call goes:
//  1. what an earlier call could not deliver (the overflow) goes out first;
//  2. bytes kept from the last chunk (a cut character) are joined with the
//     first bytes of this one in a small buffer and converted from there;
//  3. the input is converted block by block: the decoder fills the pivot,
//     up to a bad sequence, the end of the input or a cut character; the
//     encoder writes the pivot into the caller's buffer, and what does not
//     fit into the overflow, after which the call returns QZ_OUTPUT_FULL.
// A block ends at every bad sequence, so issues are reported in the order
// of their offsets. Under QZ_POLICY_STOP the call returns at the first one,
// having taken it and written nothing for it (so that the caller may write
// a replacement of its own and go on), once everything before it has been
// delivered. To find the offset of an unmappable character, the
// block is decoded again from the state it began with, up to that
// character (decoding is deterministic).
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <new>

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/gb_big5.h"
#include "convert/registry.h"
#include "convert/tables.h"
#include "qzconv.h"

using qz::convert::Codec;
using qz::convert::CodecState;
using qz::convert::CodingData;
using qz::convert::Decoded;
using qz::convert::Encoded;

namespace {

constexpr std::size_t kPivotSize = 1024;

}  // namespace

struct qz_converter {
  int from_index, to_index;
  const Codec *from, *to;
  const CodingData *from_data, *to_data;
  // A straight path between the two sides, when one has it (codec.h).
  qz::convert::FastFn fast;
  const CodingData *fast_data;
  int policy;
  std::uint32_t flags;
  qz_issue_handler on_issue;
  void *context;

  CodecState decoder, encoder;
  unsigned char carry[2 * qz::convert::kMaxSequence];
  std::size_t carry_length;
  std::uint64_t offset;  // input bytes taken so far (the carried ones included)
  bool finished;         // the encoder's finish written since the last input

  qz_stats stats;
  qz_issue last;
  bool has_last;

  unsigned char *overflow;
  std::size_t overflow_capacity, overflow_length, overflow_sent;

  char32_t pivot[kPivotSize];
  char32_t scratch[kPivotSize];
  // QZ_WIDEN_KANA: for each widened pivot entry, the entry it came from.
  std::uint16_t source_index[kPivotSize];
  const void *extension;  // the straight GB/Big5 path's data (gb_big5.cpp), or null
};

namespace qz::convert {
namespace {

// Where encoded bytes go: the caller's buffer until something does not
// fit, from then on the converter's overflow (empty when a call begins to
// convert, see qz_convert).
struct Sink {
  qz_converter *c;
  unsigned char *out;
  std::size_t room;
  std::size_t used;
  bool spilling;
};

unsigned char *Cursor(Sink &s) {
  return s.spilling ? s.c->overflow + s.c->overflow_length : s.out + s.used;
}
std::size_t Room(const Sink &s) {
  return s.spilling ? s.c->overflow_capacity - s.c->overflow_length : s.room - s.used;
}
void Advance(Sink &s, std::size_t n) {
  if (s.spilling)
    s.c->overflow_length += n;
  else
    s.used += n;
}

struct Encoding {
  bool complete;      // all taken; else stopped at an unmappable code point
  std::size_t taken;
};

// Encodes in[0 .. count) into the sink, spilling as needed. Stops at an
// unmappable code point: returns how many were taken.
Encoding EncodeInto(qz_converter *c, Sink &s, const char32_t *in, std::size_t count) {
  std::size_t taken = 0;
  for (;;) {
    EncodeResult r = c->to->encode(c->encoder, *c->to_data, in + taken, count - taken, Cursor(s),
                                   Room(s));
    taken += r.read;
    Advance(s, r.written);
    if (r.status == Encoded::kDone) return {true, taken};
    if (r.status == Encoded::kUnmappable) return {false, taken};
    // Output full: on into the overflow, which is sized for a whole
    // pivot of the longest forms, so it never fills up itself.
    if (s.spilling) std::abort();
    s.spilling = true;
  }
}

void WriteSubstitute(qz_converter *c, Sink &s) {
  const char32_t sub = c->to->substitute;
  EncodeInto(c, s, &sub, 1);
}

void Report(qz_converter *c, int kind, std::uint64_t offset, const unsigned char *bytes,
            std::size_t length, char32_t code_point) {
  qz_issue &issue = c->last;
  issue.offset = offset;
  issue.length = static_cast<std::uint32_t>(length);
  std::memset(issue.bytes, 0, sizeof issue.bytes);
  std::memcpy(issue.bytes, bytes, length < sizeof issue.bytes ? length : sizeof issue.bytes);
  issue.code_point = kind == QZ_ISSUE_UNMAPPABLE ? static_cast<std::uint32_t>(code_point) : 0;
  issue.kind = kind;
  issue.action = c->policy;
  c->has_last = true;
  if (c->policy == QZ_POLICY_REPLACE) ++c->stats.replaced;
  if (c->policy == QZ_POLICY_SKIP) ++c->stats.skipped;
  if (c->policy != QZ_POLICY_STOP) {
    if (kind == QZ_ISSUE_UNMAPPABLE)
      ++c->stats.unmappable;
    else
      ++c->stats.invalid;
  }
  if (c->on_issue != nullptr) c->on_issue(c->context, &issue);
}

// How a stretch of input ended.
enum class Ending { kDone, kCut, kStopped, kOutputFull };
struct Outcome {
  Ending ending;
  std::size_t position;  // in the stretch: where it ended, stopped or was cut
};

// Where pivot entry k comes from in the block. Decoding stops before it
// at `position` (in `state`) and takes `length` bytes to write it (ending
// in `state_after`); those bytes may hold, besides the character, bytes
// that make none (an escape sequence or shift before or after it, a byte
// order mark). The character's own bytes, which an issue reports, are
// `bytes` long from `character`: the same wherever the input was split.
struct Located {
  std::size_t position, length;
  std::size_t character, bytes;
  CodecState state;        // before the character
  CodecState state_after;  // after it
};

Located Locate(qz_converter *c, const CodecState &start, const unsigned char *block,
               std::size_t size, std::size_t k) {
  Located at{0, 0, 0, 0, start, start};
  std::size_t n = 0;
  while (n < k) {
    DecodeResult r = c->from->decode(at.state, *c->from_data, block + at.position,
                                     size - at.position, c->scratch, k - n);
    n += r.written;
    at.position += r.read;
    if (r.status != Decoded::kDone && r.read == 0 && r.written == 0) break;
  }
  CodecState probe = at.state;
  std::size_t room = 1;
  for (; room <= kMaxDecodedPerCharacter; ++room) {
    probe = at.state;
    DecodeResult r = c->from->decode(probe, *c->from_data, block + at.position,
                                     size - at.position, c->scratch, room);
    if (r.written > 0) {
      at.length = r.read;
      at.state_after = probe;
      break;
    }
  }
  at.character = at.position;
  at.bytes = at.length;
  if (at.length <= 1 || room > kMaxDecodedPerCharacter) return at;
  // The character ends with the shortest input from `position` that writes
  // it (decoding more input never writes less); it begins where decoding
  // the input just short of that stops, having taken only bytes that make
  // no character.
  std::size_t low = 1, high = at.length;  // writes nothing below low; writes at high
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    probe = at.state;
    if (c->from->decode(probe, *c->from_data, block + at.position, middle, c->scratch, room).written > 0)
      high = middle;
    else
      low = middle + 1;
  }
  probe = at.state;
  const std::size_t before =
      c->from->decode(probe, *c->from_data, block + at.position, high - 1, c->scratch, room).read;
  at.character = at.position + before;
  at.bytes = high - before;
  return at;
}

// Converts block[0 .. size), whose first byte lies at `base` in the whole
// input, into the sink.
bool Initial(const CodecState &state) {
  return (state.word[0] | state.word[1] | state.word[2] | state.word[3]) == 0;
}

// The code points the general path decodes at a time after the fast path
// stopped: enough to get past what stopped it.
constexpr std::size_t kGeneralStep = 4;

// ---- QZ_WIDEN_KANA: half-width katakana to full width ----------------------

// U+FF61..U+FF9F as full-width characters (their NFKC forms, but the two
// sound marks alone as the spacing U+309B, U+309C, which the double-byte
// codings have), and the kana a following voiced or semi-voiced mark folds
// into (0: none). From Python's unicodedata.
constexpr char16_t kFullKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
constexpr char16_t kVoicedKana[63] = {
    0, 0, 0, 0, 0, 0x30FA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x30F4, 0, 0, 0x30AC,
    0x30AE, 0x30B0, 0x30B2, 0x30B4, 0x30B6, 0x30B8, 0x30BA, 0x30BC, 0x30BE, 0x30C0, 0x30C2,
    0x30C5, 0x30C7, 0x30C9, 0, 0, 0, 0, 0, 0x30D0, 0x30D3, 0x30D6, 0x30D9, 0x30DC, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x30F7, 0, 0, 0};
constexpr char16_t kSemiVoicedKana[63] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0x30D1, 0x30D4, 0x30D7, 0x30DA, 0x30DD, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr char32_t kFirstHalfKana = 0xFF61, kLastHalfKana = 0xFF9F;
constexpr char32_t kHalfVoiced = 0xFF9E, kHalfSemiVoiced = 0xFF9F;

bool IsHalfKana(char32_t c) { return c >= kFirstHalfKana && c <= kLastHalfKana; }
// A kana that a following sound mark would fold into.
bool TakesMark(char32_t c) {
  return IsHalfKana(c) && (kVoicedKana[c - kFirstHalfKana] != 0 || kSemiVoicedKana[c - kFirstHalfKana] != 0);
}

// Widens pivot[0 .. n) in place; index[k] says which entry the k-th came
// from. Returns how many are left.
std::size_t WidenKana(char32_t *pivot, std::size_t n, std::uint16_t *index) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = pivot[i];
    index[out] = static_cast<std::uint16_t>(i);
    if (!IsHalfKana(c)) {
      pivot[out++] = c;
      continue;
    }
    const std::size_t k = c - kFirstHalfKana;
    char32_t folded = 0;
    if (i + 1 < n && pivot[i + 1] == kHalfVoiced) folded = kVoicedKana[k];
    if (i + 1 < n && pivot[i + 1] == kHalfSemiVoiced) folded = kSemiVoicedKana[k];
    if (folded != 0) {
      pivot[out++] = folded;
      ++i;
    } else {
      pivot[out++] = kFullKana[k];
    }
  }
  return out;
}

// Converts block[0 .. size), whose first byte lies at `base` in the whole
// input; last: nothing follows it (the end of the text).
Outcome ConvertStretch(qz_converter *c, Sink &s, const unsigned char *block, std::size_t size,
                       std::uint64_t base, bool last) {
  std::size_t pos = 0;
  for (;;) {
    std::size_t room = kPivotSize;
    if (c->fast != nullptr && !s.spilling && Initial(c->decoder) && Initial(c->encoder)) {
      FastResult f = c->fast(*c->fast_data, block + pos, size - pos, Cursor(s), Room(s));
      pos += f.read;
      Advance(s, f.written);
      if (pos == size) return {Ending::kDone, pos};
      room = kGeneralStep;
    }
    const CodecState start_state = c->decoder;
    const std::size_t start = pos;
    DecodeResult r =
        c->from->decode(c->decoder, *c->from_data, block + pos, size - pos, c->pivot, room);
    pos += r.read;
    std::size_t count = r.written;
    const bool widen = (c->flags & QZ_WIDEN_KANA) != 0;
    bool held_back = false;
    if (widen) {
      // A kana that a sound mark may still follow waits for what comes next
      // (the next block, or the next chunk as a cut character).
      const bool more = r.status == Decoded::kOutputFull || r.status == Decoded::kCut ||
                        (r.status == Decoded::kDone && !last);
      if (count > 0 && more && TakesMark(c->pivot[count - 1])) {
        Located at = Locate(c, start_state, block + start, size - start, count - 1);
        c->decoder = at.state;
        pos = start + at.position;
        --count;
        held_back = r.status != Decoded::kOutputFull;
      }
      count = WidenKana(c->pivot, count, c->source_index);
    }

    // The pivot out, with its unmappable characters.
    std::size_t done = 0;
    while (done < count) {
      Encoding e = EncodeInto(c, s, c->pivot + done, count - done);
      done += e.taken;
      if (e.complete) break;
      Located at = Locate(c, start_state, block + start, size - start, widen ? c->source_index[done] : done);
      if (c->policy == QZ_POLICY_STOP) {
        // Met once all before it is delivered (until then the call ends
        // before it); then reported and taken, with nothing written.
        if (s.spilling) {
          c->decoder = at.state;
          return {Ending::kOutputFull, start + at.position};
        }
        Report(c, QZ_ISSUE_UNMAPPABLE, base + start + at.character, block + start + at.character,
               at.bytes, c->pivot[done]);
        c->decoder = at.state_after;
        return {Ending::kStopped, start + at.position + at.length};
      }
      Report(c, QZ_ISSUE_UNMAPPABLE, base + start + at.character, block + start + at.character,
             at.bytes, c->pivot[done]);
      if (c->policy == QZ_POLICY_REPLACE) WriteSubstitute(c, s);
      ++done;
    }

    if (held_back) return {Ending::kCut, pos};
    switch (r.status) {
      case Decoded::kDone:
        return {Ending::kDone, pos};
      case Decoded::kCut:
        return {Ending::kCut, pos};
      case Decoded::kOutputFull:
        break;
      case Decoded::kBad: {
        std::size_t length = r.bad_length == 0 ? 1 : r.bad_length;
        if (length > size - pos) length = size - pos;
        if (c->policy == QZ_POLICY_STOP && s.spilling) return {Ending::kOutputFull, pos};
        Report(c, QZ_ISSUE_INVALID, base + pos, block + pos, length, 0);
        if (c->policy == QZ_POLICY_STOP) return {Ending::kStopped, pos + length};
        if (c->policy == QZ_POLICY_REPLACE) WriteSubstitute(c, s);
        pos += length;
        break;
      }
    }
    if (s.spilling) return {Ending::kOutputFull, pos};
  }
}

void Deliver(qz_converter *c, Sink &s) {
  std::size_t pending = c->overflow_length - c->overflow_sent;
  std::size_t n = pending < s.room - s.used ? pending : s.room - s.used;
  std::memcpy(s.out + s.used, c->overflow + c->overflow_sent, n);
  s.used += n;
  c->overflow_sent += n;
  if (c->overflow_sent == c->overflow_length) c->overflow_sent = c->overflow_length = 0;
}

void InitStates(qz_converter *c) {
  std::memset(&c->decoder, 0, sizeof c->decoder);
  std::memset(&c->encoder, 0, sizeof c->encoder);
  if (c->from->init_decoder != nullptr) c->from->init_decoder(c->decoder, c->flags);
  if (c->to->init_encoder != nullptr) c->to->init_encoder(c->encoder, c->flags);
}

void Fail(qz_error *error, int result, const char *message) {
  if (error == nullptr) return;
  error->result = result;
  std::size_t n = std::strlen(message);
  if (n >= sizeof error->message) n = sizeof error->message - 1;
  std::memcpy(error->message, message, n);
  error->message[n] = '\0';
}

// The straight path between two codecs, if either side has one towards
// the other (one side UTF-8 or UTF-16LE), the side whose tables it reads,
// and the pair tables it needs made. (A direct GB <-> Big5 path replaces
// only an encoder whose other side is a Chinese coding, never one of
// these.)
struct StraightPath {
  FastFn fast = nullptr;
  bool reads_source = false;
  PairTables pairs = kNoPairs;
};
StraightPath ChooseStraightPath(const Codec *from, const Codec *to, std::uint32_t flags) {
  if ((flags & QZ_WIDEN_KANA) != 0) return {};  // widening looks at every code point
  if (from->fast != nullptr && to == &kUtf8Codec) return {from->fast->to_utf8, true, kPairUtf8};
  if (from->fast != nullptr && to == &kUtf16LECodec) return {from->fast->to_utf16le, true, kPairUtf16};
  if (to->fast != nullptr && from == &kUtf8Codec) return {to->fast->from_utf8, false, kNoPairs};
  if (to->fast != nullptr && from == &kUtf16LECodec) return {to->fast->from_utf16le, false, kNoPairs};
  return {};
}

}  // namespace

}  // namespace qz::convert

using namespace qz::convert;

extern "C" {

const char *QZCONV_CALL qz_version(void) { return QZCONV_VERSION; }

const char *QZCONV_CALL qz_strerror(int result) {
  switch (result) {
    case QZ_OK: return "done";
    case QZ_OUTPUT_FULL: return "the output buffer is full";
    case QZ_STOPPED: return "stopped at a bad sequence";
    case QZ_ERR_CODING: return "unknown coding";
    case QZ_ERR_TABLE: return "table file missing, unreadable or damaged";
    case QZ_ERR_ARGUMENT: return "invalid argument";
    case QZ_ERR_MEMORY: return "out of memory";
    default: return "unknown result";
  }
}

int QZCONV_CALL qz_coding_count(void) { return CodingCount(); }

const char *QZCONV_CALL qz_coding_name(int coding) {
  const CodingEntry *e = CodingAt(coding);
  return e == nullptr ? nullptr : e->name;
}

const char *QZCONV_CALL qz_coding_aliases(int coding) {
  const CodingEntry *e = CodingAt(coding);
  return e == nullptr ? nullptr : e->aliases;
}

int QZCONV_CALL qz_coding_find(const char *name) { return FindCoding(name); }

void QZCONV_CALL qz_options_init(qz_options *options) {
  if (options == nullptr) return;
  std::memset(options, 0, sizeof *options);
  options->size = sizeof *options;
  options->policy = QZ_POLICY_REPLACE;
}

qz_converter *QZCONV_CALL qz_open(const char *from, const char *to, const qz_options *options,
                                  qz_error *error) {
  if (from == nullptr || to == nullptr) {
    Fail(error, QZ_ERR_ARGUMENT, "no coding named");
    return nullptr;
  }
  for (const char *name : {from, to}) {
    if (FindCoding(name) < 0) {
      char message[512];
      std::snprintf(message, sizeof message, "unknown coding \"%.400s\" (qzdbcs convert -l lists them)",
                    name);
      Fail(error, QZ_ERR_CODING, message);
      return nullptr;
    }
  }
  return qz_open_index(FindCoding(from), FindCoding(to), options, error);
}

qz_converter *QZCONV_CALL qz_open_index(int from, int to, const qz_options *options,
                                        qz_error *error) {
  const CodingEntry *source = CodingAt(from);
  const CodingEntry *target = CodingAt(to);
  if (source == nullptr || target == nullptr) {
    Fail(error, QZ_ERR_CODING, "coding index out of range");
    return nullptr;
  }
  qz_options defaults;
  qz_options_init(&defaults);
  if (options == nullptr) options = &defaults;
  if (options->size < sizeof(qz_options) || options->policy < QZ_POLICY_REPLACE ||
      options->policy > QZ_POLICY_STOP) {
    Fail(error, QZ_ERR_ARGUMENT, "options not set up by qz_options_init, or a policy out of range");
    return nullptr;
  }
  for (const CodingEntry *e : {source, target}) {
    if (!CodecAvailable(*e->codec)) {
      char message[512];
      std::snprintf(message, sizeof message, "%s: not available in this build", e->name);
      Fail(error, QZ_ERR_CODING, message);
      return nullptr;
    }
  }
  const CodingData *from_data = &NoTables();
  const CodingData *to_data = &NoTables();
  const StraightPath straight = ChooseStraightPath(source->codec, target->codec, options->flags);
  if (source->codec->table_file != nullptr) {
    from_data = LoadTables(source->codec->table_file, options->table_dir, error, straight.pairs);
    if (from_data == nullptr) return nullptr;
  }
  if (target->codec->table_file != nullptr) {
    to_data = LoadTables(target->codec->table_file, options->table_dir, error, kNoPairs);
    if (to_data == nullptr) return nullptr;
  }

  DirectPath direct{nullptr, nullptr};
  if ((options->flags & QZ_VIA_UNICODE) == 0 &&
      !OpenDirectPath(from, to, from_data, to_data, options->table_dir, &direct, error))
    return nullptr;

  auto *c = static_cast<qz_converter *>(std::calloc(1, sizeof(qz_converter)));
  if (c == nullptr) {
    if (direct.data != nullptr) CloseDirectPath(direct.data);
    Fail(error, QZ_ERR_MEMORY, "out of memory");
    return nullptr;
  }
  c->from_index = from;
  c->to_index = to;
  c->from = source->codec;
  c->to = target->codec;
  c->from_data = from_data;
  c->to_data = to_data;
  if (direct.encoder != nullptr) {
    c->to = direct.encoder;
    c->to_data = direct.data;
    c->extension = direct.data;
  }
  c->fast = straight.fast;
  c->fast_data = straight.reads_source ? from_data : to_data;
  c->policy = options->policy;
  c->flags = options->flags;
  c->on_issue = options->on_issue;
  c->context = options->context;
  // A whole pivot of the longest forms, each perhaps a substitute, and the
  // finish: what one block can write at most.
  c->overflow_capacity = (kPivotSize + 2) * c->to->max_bytes_per_code_point + c->to->max_finish_bytes + 16;
  c->overflow = static_cast<unsigned char *>(std::malloc(c->overflow_capacity));
  if (c->overflow == nullptr) {
    if (c->extension != nullptr) CloseDirectPath(static_cast<const CodingData *>(c->extension));
    std::free(c);
    Fail(error, QZ_ERR_MEMORY, "out of memory");
    return nullptr;
  }
  InitStates(c);
  if (error != nullptr) Fail(error, QZ_OK, "");
  return c;
}

void QZCONV_CALL qz_close(qz_converter *converter) {
  if (converter == nullptr) return;
  if (converter->extension != nullptr) CloseDirectPath(static_cast<const CodingData *>(converter->extension));
  std::free(converter->overflow);
  std::free(converter);
}

void QZCONV_CALL qz_reset(qz_converter *c) {
  if (c == nullptr) return;
  c->carry_length = 0;
  c->offset = 0;
  c->finished = false;
  std::memset(&c->stats, 0, sizeof c->stats);
  std::memset(&c->last, 0, sizeof c->last);
  c->has_last = false;
  c->overflow_length = c->overflow_sent = 0;
  InitStates(c);
}

int QZCONV_CALL qz_convert(qz_converter *c, const void *in_bytes, size_t in_size, size_t *in_used,
                           void *out_bytes, size_t out_size, size_t *out_used, int final) {
  if (in_used != nullptr) *in_used = 0;
  if (out_used != nullptr) *out_used = 0;
  if (c == nullptr || (in_bytes == nullptr && in_size > 0) || (out_bytes == nullptr && out_size > 0))
    return QZ_ERR_ARGUMENT;
  const auto *in = static_cast<const unsigned char *>(in_bytes);
  Sink s{c, static_cast<unsigned char *>(out_bytes), out_size, 0, false};
  std::size_t taken = 0;
  int result = QZ_OK;

  auto finish_call = [&](int r) {
    c->offset += taken;
    c->stats.input_bytes += taken;
    c->stats.output_bytes += s.used;
    if (in_used != nullptr) *in_used = taken;
    if (out_used != nullptr) *out_used = s.used;
    return r;
  };

  if (c->overflow_length > 0) {
    Deliver(c, s);
    if (c->overflow_length > 0) return finish_call(QZ_OUTPUT_FULL);
  }
  if (in_size > 0) c->finished = false;

  // The character cut by the end of the last chunk, completed from this one.
  if (c->carry_length > 0 && (in_size > 0 || final)) {
    unsigned char joined[2 * kMaxSequence];
    const std::size_t kept = c->carry_length;
    const std::size_t added = in_size < kMaxSequence ? in_size : kMaxSequence;
    std::memcpy(joined, c->carry, kept);
    if (added > 0) std::memcpy(joined + kept, in, added);
    const std::size_t size = kept + added;
    const bool all_input = added == in_size;
    Outcome o = ConvertStretch(c, s, joined, size, c->offset - kept, final && all_input);
    if (o.ending == Ending::kCut) {
      // Still cut: all of this chunk joins the kept bytes, or the rest of
      // the chunk completes the character below.
      if (all_input || o.position < kept) {
        c->carry_length = size - o.position;
        std::memmove(c->carry, joined + o.position, c->carry_length);
        taken = added;
      } else {
        c->carry_length = 0;
        taken = o.position - kept;
      }
    } else if (o.position >= kept) {
      c->carry_length = 0;
      taken = o.position - kept;
    } else {
      // Stopped inside the kept bytes: those before it are converted.
      c->carry_length = kept - o.position;
      std::memmove(c->carry, joined + o.position, c->carry_length);
      taken = 0;
    }
    if (o.ending == Ending::kStopped) return finish_call(QZ_STOPPED);
    if (o.ending == Ending::kOutputFull) {
      Deliver(c, s);
      return finish_call(QZ_OUTPUT_FULL);
    }
  }

  // The rest of this chunk.
  while (taken < in_size) {
    Outcome o = ConvertStretch(c, s, in + taken, in_size - taken, c->offset + taken, final != 0);
    if (o.ending == Ending::kCut) {
      c->carry_length = in_size - taken - o.position;
      std::memcpy(c->carry, in + taken + o.position, c->carry_length);
      taken = in_size;
      break;
    }
    taken += o.position;
    if (o.ending == Ending::kStopped) return finish_call(QZ_STOPPED);
    if (o.ending == Ending::kOutputFull) {
      Deliver(c, s);
      return finish_call(QZ_OUTPUT_FULL);
    }
  }

  if (final) {
    if (c->carry_length > 0) {
      const std::uint64_t at = c->offset + taken - c->carry_length;
      Report(c, QZ_ISSUE_TRUNCATED, at, c->carry, c->carry_length, 0);
      const bool stop = c->policy == QZ_POLICY_STOP;
      if (c->policy == QZ_POLICY_REPLACE) WriteSubstitute(c, s);
      c->carry_length = 0;
      if (stop) return finish_call(QZ_STOPPED);
    }
    if (!c->finished) {
      c->finished = true;
      if (c->to->finish != nullptr) {
        for (;;) {
          EncodeResult r = c->to->finish(c->encoder, *c->to_data, Cursor(s), Room(s));
          Advance(s, r.written);
          if (r.status != Encoded::kOutputFull) break;
          if (s.spilling) std::abort();
          s.spilling = true;
        }
      }
    }
  }
  if (s.spilling) {
    Deliver(c, s);
    result = c->overflow_length > 0 ? QZ_OUTPUT_FULL : QZ_OK;
  }
  return finish_call(result);
}

size_t QZCONV_CALL qz_max_output(const qz_converter *c, size_t in_size) {
  if (c == nullptr) return 0;
  // At most one code point (or substitute) per input byte, each in the
  // target's longest form, and the finish; and what waits in the overflow.
  return (in_size + c->carry_length + 1) * c->to->max_bytes_per_code_point +
         c->to->max_finish_bytes + (c->overflow_length - c->overflow_sent);
}

void QZCONV_CALL qz_get_stats(const qz_converter *c, qz_stats *stats) {
  if (stats == nullptr) return;
  if (c == nullptr) {
    std::memset(stats, 0, sizeof *stats);
    return;
  }
  *stats = c->stats;
}

int QZCONV_CALL qz_last_issue(const qz_converter *c, qz_issue *issue) {
  if (c == nullptr || !c->has_last) return 0;
  if (issue != nullptr) *issue = c->last;
  return 1;
}

}  // extern "C"
