// ISO-2022-JP (RFC 1468): ASCII (ESC ( B), JIS X 0201 Roman (ESC ( J) and
// JIS X 0208 (ESC $ @ or ESC $ B) switched by escape sequences. The JIS X
// 0208 characters come from the EUC-JP table (QZCVEUCJ.TAB): a pair written
// in ISO-2022-JP is the EUC-JP pair with bit 7 cleared.
//
// Decoding reads the three sets of RFC 1468, and also what mail that
// claims to be ISO-2022-JP holds: ESC $ ( B / ESC $ ( @ for JIS X 0208 and
// ESC ( I for JIS X 0201 katakana (U+FF61..U+FF9F). In JIS-Roman, 0x5C is
// the yen sign and 0x7E the overline, as the set defines them. A line end
// inside a double-byte run ends the run (the text should have closed it).
// Bytes of 0x80 and up, an unknown escape sequence (its ESC) and a pair
// without a character are bad.
//
// Encoding writes RFC 1468: ASCII, JIS X 0208 after ESC $ B for the rows
// that JIS X 0208 defines (1..8, 16..84), JIS-Roman only for U+00A5 and
// U+203E; every run ends with ESC ( B, and the text ends in ASCII. Half-
// width katakana and JIS X 0212 have no form in it.
//
// Straight paths to UTF-8 and UTF-16LE take ASCII and whole runs that go
// back to ASCII (below); those from UTF-8 and UTF-16LE write ASCII and each
// JIS X 0208 run the encoder would close (convert/seven_bit_encode.h).
//
// State: word[0] is the set in use (kAscii, kRoman, kKana, kJis0208).

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/seven_bit_encode.h"
#include "convert/seven_bit_pairs.h"
#include "convert/tables.h"
#include "core/seven_bit_runs.h"

namespace qz::convert {
namespace {

constexpr std::uint32_t kAscii = 0, kRoman = 1, kKana = 2, kJis0208 = 3;
constexpr std::uint8_t kEsc = 0x1B;

bool In94(unsigned b) { return b - 0x21 <= 0x7E - 0x21; }

// Rows of JIS X 0208 (rows 9..15 and 85..94 are unassigned; the EUC-JP
// table's vendor rows are not JIS X 0208).
constexpr bool Jis0208Row(unsigned lead7) { return (lead7 - 0x21 <= 0x28 - 0x21) | (lead7 - 0x30 <= 0x74 - 0x30); }

// The set an escape sequence at in[0] designates and its length; length 0
// when in[0 .. size) is a prefix of one, -1 when it is none.
int Escape(const std::uint8_t *in, std::size_t size, std::uint32_t &set) {
  static const struct {
    const char *bytes;
    int length;
    std::uint32_t set;
  } kEscapes[] = {
      {"\x1b(B", 3, kAscii}, {"\x1b(J", 3, kRoman},     {"\x1b(I", 3, kKana},
      {"\x1b$@", 3, kJis0208}, {"\x1b$B", 3, kJis0208}, {"\x1b$(@", 4, kJis0208},
      {"\x1b$(B", 4, kJis0208},
  };
  bool prefix = false;
  for (const auto &e : kEscapes) {
    std::size_t n = 0;
    while (n < size && n < static_cast<std::size_t>(e.length) &&
           in[n] == static_cast<std::uint8_t>(e.bytes[n]))
      ++n;
    if (n == static_cast<std::size_t>(e.length)) {
      set = e.set;
      return e.length;
    }
    if (n == size) prefix = true;
  }
  return prefix ? 0 : -1;
}

DecodeResult Decode(CodecState &state, const CodingData &data, const std::uint8_t *in,
                    std::size_t size, char32_t *out, std::size_t room) {
  std::uint32_t &set = state.word[0];
  std::size_t i = 0, w = 0;
  while (i < size) {
    const unsigned c = in[i];
    if (c == kEsc) {
      std::uint32_t next = set;
      const int length = Escape(in + i, size - i, next);
      if (length == 0) return {Decoded::kCut, i, w, 0};
      if (length < 0) return {Decoded::kBad, i, w, 1};
      set = next;
      i += static_cast<std::size_t>(length);
      continue;
    }
    if (c >= 0x80) return {Decoded::kBad, i, w, 1};
    char32_t cp = c;
    std::size_t length = 1;
    if (c == '\n' || c == '\r') {
      if (w == room) return {Decoded::kOutputFull, i, w, 0};
      if (set == kJis0208 || set == kKana) set = kAscii;  // the run ends with its line
    } else if (set == kJis0208) {
      if (!In94(c)) return {Decoded::kBad, i, w, 1};
      if (i + 1 >= size) return {Decoded::kCut, i, w, 0};
      const unsigned d = in[i + 1];
      if (!In94(d)) return {Decoded::kBad, i, w, 1};
      const std::uint32_t value = Jis0208Row(c) ? data.grid.At(c | 0x80, d | 0x80) : 0;
      if (value == 0 || (value & kPairFlag) != 0) return {Decoded::kBad, i, w, 2};
      cp = static_cast<char32_t>(value);
      length = 2;
    } else if (set == kKana) {
      if (c < 0x21 || c > 0x5F) return {Decoded::kBad, i, w, 1};
      cp = static_cast<char32_t>(0xFF61 + (c - 0x21));
    } else if (set == kRoman) {
      if (c == 0x5C) cp = 0x00A5;
      if (c == 0x7E) cp = 0x203E;
    }
    if (w == room) return {Decoded::kOutputFull, i, w, 0};
    out[w++] = cp;
    i += length;
  }
  return {Decoded::kDone, i, w, 0};
}

// ---- The straight paths to UTF-8 and UTF-16LE -------------------------------

// They start and end in ASCII: ASCII up to the next ESC (32 or 16 bytes a
// step where the CPU has AVX2 or SSE2, core/seven_bit_runs.h), ESC ( B, and
// whole JIS X 0208 runs (ESC $ B, ESC $ @, ESC $ ( B or ESC $ ( @, then
// pairs, then ESC ( B), each character from the pair tables with one load.
// Anything else (a run the input cuts off, holds a line end or a bad pair,
// or ends in JIS-Roman or katakana; those sets; a byte from 0x80) is left
// to Decode.
using AsciiStops = RunStops<kEsc, kEsc, true>;

// The leads a JIS X 0208 run stops at: the rows Jis0208Row leaves out.
struct NotJis0208Row {
  static constexpr bool Is(unsigned lead7) { return !Jis0208Row(lead7); }
#ifdef QZ_X86
  // For the bytes 0x21..0x7E: 0x29..0x2F and 0x75..0x7E.
  QZ_SSE2_HELPER static unsigned Mask(__m128i v) {
    const __m128i gap = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x28)), _mm_cmpgt_epi8(_mm_set1_epi8(0x30), v));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(gap, _mm_cmpgt_epi8(v, _mm_set1_epi8(0x74)))));
  }
  QZ_AVX2_HELPER static std::uint32_t Mask(__m256i v) {
    const __m256i gap =
        _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(0x28)), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x30), v));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(gap, _mm256_cmpgt_epi8(v, _mm256_set1_epi8(0x74)))));
  }
#endif
};
using Jis0208Stops = PairStops<NotJis0208Row>;

// The set of the escape sequence at in[0], with its length; 0 when there is
// none there (or the input cuts it off). ESC ( B and ESC $ B first.
int SetAt(const std::uint8_t *in, std::size_t size, std::uint32_t &set) {
  if (size >= 3 && in[1] == '(' && in[2] == 'B') {
    set = kAscii;
    return 3;
  }
  if (size >= 3 && in[1] == '$' && in[2] == 'B') {
    set = kJis0208;
    return 3;
  }
  const int length = Escape(in, size, set);
  return length > 0 ? length : 0;
}

template <bool kUtf16>
struct Straight {
  template <class Runs>
  static FastResult Run(const CodingData &data, const std::uint8_t *in, std::size_t size, std::uint8_t *out,
                       std::size_t room) {
    std::size_t i = 0, w = 0;
    for (;;) {
      TakePlain<Runs, AsciiStops, kUtf16>(in, size, out, room, i, w);
      if (i == size || in[i] != kEsc) break;
      std::uint32_t set = kAscii;
      const int length = SetAt(in + i, size - i, set);
      if (length == 0) break;
      if (set == kAscii) {
        i += static_cast<std::size_t>(length);
        continue;
      }
      if (set != kJis0208) break;
      // A run, taken only when it goes back to ASCII.
      std::size_t j = i + static_cast<std::size_t>(length), v = w;
      bool closed = false;
      for (;;) {
        // The pairs that fit the room, up to the first that is none (ESC
        // among them).
        const std::size_t fits = PairsFitting<kUtf16>(room - v);
        const std::size_t span = Runs::template PairSpan<Jis0208Stops>(in + j, size - j < fits ? size - j : fits);
        const PairsWritten pairs = WritePairs<kUtf16>(data, in + j, span, out + v);
        j += pairs.read;
        v += pairs.written;
        if (pairs.read != span || j == size || in[j] != kEsc) break;
        std::uint32_t next = set;
        const int more = SetAt(in + j, size - j, next);
        if (more == 0 || (next != kAscii && next != kJis0208)) break;
        j += static_cast<std::size_t>(more);
        if (next == kAscii) {
          closed = true;
          break;
        }
      }
      if (!closed) break;
      i = j;
      w = v;
    }
    return {i, w};
  }
};

// ---- The straight paths from UTF-8 and UTF-16LE -----------------------------

// JIS X 0208 runs between ESC $ B and ESC ( B (convert/seven_bit_encode.h).
struct Iso2022JpForm {
  static constexpr std::size_t kEscape = 3;
  static constexpr unsigned char kOpen[kEscape] = {kEsc, '$', 'B'}, kClose[kEscape] = {kEsc, '(', 'B'};
  static constexpr bool kDoubledTilde = false;
  static bool Writes(unsigned value) { return IsEucPairValue(value) && Jis0208Row(value >> 8 & 0x7F); }
#ifdef QZ_X86
  // Jis0208Row on the lead bytes in EUC form.
  QZ_AVX2_HELPER static __m128i WritesLanes(__m128i values) {
    // Of the EUC leads, not rows 9..15 (A9..AF) nor 85..94 (from F5).
    const __m128i lead = _mm_srli_epi16(values, 8);
    const __m128i gap = _mm_sub_epi16(lead, _mm_set1_epi16(0xA9));
    const __m128i in_gap = _mm_cmpeq_epi16(_mm_min_epu16(gap, _mm_set1_epi16(0xAF - 0xA9)), gap);
    const __m128i rows = _mm_andnot_si128(in_gap, _mm_cmpgt_epi16(_mm_set1_epi16(0xF5), lead));
    return _mm_and_si128(EucPairLanes(values), rows);
  }
#endif
};

constexpr FastPaths kStraightPaths = {FastestRuns<Straight<false>>::Run, FastestRuns<Straight<true>>::Run,
                                      FastestRuns<SevenBitEncoder<Iso2022JpForm>::FromUtf8>::Run,
                                      FastestRuns<SevenBitEncoder<Iso2022JpForm>::FromUtf16>::Run};

// The 7-bit JIS X 0208 pair of a code point, or 0 when it has none.
unsigned Jis0208Pair(const CodingData &data, char32_t cp) {
  const unsigned value = EucPairOf(data, cp);
  if (value == 0 || !Jis0208Row((value >> 8) & 0x7F)) return 0;
  return value & 0x7F7F;
}

// Writes the escape sequence into set `to` when the state is elsewhere.
std::size_t Switch(std::uint32_t &set, std::uint32_t to, std::uint8_t *out) {
  if (set == to) return 0;
  out[0] = kEsc;
  out[1] = to == kJis0208 ? '$' : '(';
  out[2] = to == kJis0208 ? 'B' : to == kRoman ? 'J' : 'B';
  set = to;
  return 3;
}

EncodeResult Encode(CodecState &state, const CodingData &data, const char32_t *in,
                    std::size_t count, std::uint8_t *out, std::size_t room) {
  std::uint32_t &set = state.word[0];
  std::size_t r = 0, w = 0;
  for (; r < count; ++r) {
    const char32_t cp = in[r];
    std::uint32_t to;
    std::uint8_t bytes[2];
    std::size_t n = 1;
    if (cp < 0x80) {
      // JIS-Roman has every ASCII character but two; staying in it saves
      // escapes only for text nobody writes, so ASCII is always ASCII.
      to = kAscii;
      bytes[0] = static_cast<std::uint8_t>(cp);
    } else if (cp == 0x00A5 || cp == 0x203E) {
      to = kRoman;
      bytes[0] = cp == 0x00A5 ? 0x5C : 0x7E;
    } else {
      const unsigned pair = Jis0208Pair(data, cp);
      if (pair == 0) return {Encoded::kUnmappable, r, w};
      to = kJis0208;
      bytes[0] = static_cast<std::uint8_t>(pair >> 8);
      bytes[1] = static_cast<std::uint8_t>(pair & 0xFF);
      n = 2;
    }
    if (room - w < (set == to ? 0 : 3) + n) return {Encoded::kOutputFull, r, w};
    w += Switch(set, to, out + w);
    for (std::size_t k = 0; k < n; ++k) out[w++] = bytes[k];
  }
  return {Encoded::kDone, r, w};
}

EncodeResult Finish(CodecState &state, const CodingData &, std::uint8_t *out, std::size_t room) {
  if (state.word[0] == kAscii) return {Encoded::kDone, 0, 0};
  if (room < 3) return {Encoded::kOutputFull, 0, 0};
  return {Encoded::kDone, 0, Switch(state.word[0], kAscii, out)};
}

}  // namespace

FastPaths ISO2022JPEncodePathsWith(RunLoop loop) { return SevenBitEncodePaths<Iso2022JpForm>(loop); }

// An escape and a pair: 5 bytes at most for one code point.
const Codec kISO2022JPCodec = {Decode, Encode, nullptr, nullptr, Finish, "QZCVEUCJ.TAB", 5, 3, '?', &kStraightPaths};

}  // namespace qz::convert
