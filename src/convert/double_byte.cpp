// The double-byte codings: GB 2312 (EUC-CN), GBK, GB18030, Big5, CP950,
// Big5-HKSCS, Shift-JIS, CP932, EUC-JP, EUC-KR and CP949, one decoder and
// one encoder for all of them, driven by each coding's code space
// (src/core/codespace.h) and its generated table (tables.h). One file of
// some 600 lines because one decoder and one encoder serve all eleven.
//
// Decoding a byte b:
//   below 0x80           itself
//   a lead of the coding with the next byte t:
//     the grid's character for (b, t), if it has one;
//     GB18030 with t in 0x30..0x39: a four-byte code (below);
//     EUC-JP 8F: a JIS X 0212 character 8F b2 b3;
//     else a bad sequence: of both bytes when t is a trail byte of 0x80 or
//     above, of b alone otherwise, so that an ASCII byte (a newline, a
//     letter) after a bad lead is always decoded by itself;
//   a single byte of the coding (CP932 half-width kana, GBK's 0x80)
//   anything else        a bad sequence of one byte (never a C1 control).
// Encoding looks the code point up in the BMP table (then the
// supplementary list, GB18030's ranges, Big5-HKSCS's pairs).
//
// GB18030 four-byte codes b1 b2 b3 b4 (b1, b3 in 0x81..0xFE, b2, b4 in
// 0x30..0x39) are numbered
//   linear = ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30)
// Linear 0 .. 39419 (81 30 81 30 .. 84 31 A4 39) are the BMP code points
// that have no two-byte code, in ranges of consecutive code points (the
// RNGS table); from 90 30 81 30 (linear 189000) on, linear - 189000 +
// 0x10000 is the supplementary code point, up to U+10FFFF (E3 32 9A 35).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/codec.h"
#include "convert/codecs.h"
#include "convert/tables.h"
#include "convert/utf.h"
#include "convert/utf8_blocks.h"
#include "core/byte_shuffles.h"
#include "core/codespace.h"
#include "core/cpu_vectors.h"
#include "unicode/narrow_units.h"

namespace qz::convert {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the straight paths store UTF-8 bytes from little-endian words");

enum class Form { kPlain, kEucJP, kGB18030, kHKSCS };

// What each byte may be in a coding's code space.
constexpr std::uint8_t kLead = 1, kTrail = 2;
using ByteRoles = std::array<std::uint8_t, 256>;

constexpr ByteRoles MakeRoles(bool (*lead)(int), bool (*trail)(int)) {
  ByteRoles roles{};
  for (int b = 0x80; b < 256; ++b)
    roles[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>((lead(b) ? kLead : 0) | (trail(b) ? kTrail : 0));
  return roles;
}

constexpr bool IsEucJpLead(int b) { return b == 0x8E || b == 0x8F || IsEucByte(b); }

constexpr ByteRoles kEucRoles = MakeRoles(IsEucByte, IsEucByte);
constexpr ByteRoles kGbkRoles = MakeRoles(IsCodePageLead, IsGbkTrail);
constexpr ByteRoles kBig5Roles = MakeRoles(IsEucByte, IsBig5Trail);
constexpr ByteRoles kBig5CodePageRoles = MakeRoles(IsCodePageLead, IsBig5Trail);
constexpr ByteRoles kSjisRoles = MakeRoles(IsSjisCodePageLead, IsSjisTrail);
constexpr ByteRoles kEucJpRoles = MakeRoles(IsEucJpLead, IsEucByte);
constexpr ByteRoles kUhcRoles = MakeRoles(IsCodePageLead, IsUhcTrail);

// ---- GB18030 four-byte codes ------------------------------------------------

constexpr std::uint32_t kGb18030SupplementaryBase = 189000;  // 90 30 81 30
constexpr bool IsGb18030Digit(unsigned b) { return b >= 0x30 && b <= 0x39; }

constexpr std::uint32_t Gb18030Linear(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
  return ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30);
}

void PutGb18030(std::uint32_t linear, std::uint8_t *out) {
  out[3] = static_cast<std::uint8_t>(0x30 + linear % 10);
  linear /= 10;
  out[2] = static_cast<std::uint8_t>(0x81 + linear % 126);
  linear /= 126;
  out[1] = static_cast<std::uint8_t>(0x30 + linear % 10);
  out[0] = static_cast<std::uint8_t>(0x81 + linear / 10);
}

// The code point of a four-byte code, 0 for none.
char32_t Gb18030CodePoint(const CodingData &d, std::uint32_t linear) {
  if (linear >= kGb18030SupplementaryBase) {
    std::uint32_t offset = linear - kGb18030SupplementaryBase;
    return offset <= 0x10FFFF - 0x10000 ? 0x10000 + offset : 0;
  }
  if (d.range_count < 2 || linear >= d.ranges[d.range_count - 1].linear) return 0;
  const RangeEntry *end = d.ranges + d.range_count;
  const RangeEntry *r = std::upper_bound(d.ranges, end, linear,
                                         [](std::uint32_t l, const RangeEntry &e) { return l < e.linear; });
  --r;
  return r->code_point + (linear - r->linear);
}

// The linear index of a code point's four-byte code, or -1.
long Gb18030LinearOf(const CodingData &d, char32_t c) {
  if (c >= 0x10000) return c <= 0x10FFFF ? static_cast<long>(kGb18030SupplementaryBase + (c - 0x10000)) : -1;
  if (d.range_count < 2) return -1;
  const RangeEntry *end = d.ranges + d.range_count - 1;
  const RangeEntry *r = std::upper_bound(d.ranges, end, static_cast<std::uint32_t>(c),
                                         [](std::uint32_t v, const RangeEntry &e) { return v < e.code_point; });
  if (r == d.ranges) return -1;
  --r;
  std::uint32_t offset = static_cast<std::uint32_t>(c) - r->code_point;
  if (offset >= r[1].linear - r->linear) return -1;
  return static_cast<long>(r->linear + offset);
}

// ---- decoding -----------------------------------------------------------------

template <const ByteRoles &kRoles, Form kForm>
DecodeResult DecodeDouble(CodecState &, const CodingData &d, const std::uint8_t *in,
                          std::size_t size, char32_t *out, std::size_t room) {
  std::size_t i = 0, n = 0;
  while (i < size) {
    if (n == room) return {Decoded::kOutputFull, i, n, 0};
    const unsigned b = in[i];
    if (b < 0x80) {
      const std::size_t limit = std::min(size - i, room - n);
      const std::uint8_t *run_end = SkipAscii(in + i, in + i + limit);
      for (const std::uint8_t *p = in + i; p < run_end; ++p) out[n++] = *p;
      i = static_cast<std::size_t>(run_end - in);
      continue;
    }
    if ((kRoles[b] & kLead) != 0) {
      if (size - i < 2) return {Decoded::kCut, i, n, 0};
      const unsigned t = in[i + 1];
      if constexpr (kForm == Form::kGB18030) {
        if (IsGb18030Digit(t)) {
          if (size - i < 3) return {Decoded::kCut, i, n, 0};
          const unsigned b3 = in[i + 2];
          if (b3 < 0x81 || b3 > 0xFE) return {Decoded::kBad, i, n, 1};
          if (size - i < 4) return {Decoded::kCut, i, n, 0};
          const unsigned b4 = in[i + 3];
          if (!IsGb18030Digit(b4)) return {Decoded::kBad, i, n, 1};
          const char32_t c = Gb18030CodePoint(d, Gb18030Linear(b, t, b3, b4));
          if (c == 0) return {Decoded::kBad, i, n, 4};
          out[n++] = c;
          i += 4;
          continue;
        }
      }
      if constexpr (kForm == Form::kEucJP) {
        if (b == 0x8F) {
          if (!IsEucByte(static_cast<int>(t))) return {Decoded::kBad, i, n, 1};
          if (size - i < 3) return {Decoded::kCut, i, n, 0};
          const unsigned b3 = in[i + 2];
          if (!IsEucByte(static_cast<int>(b3))) return {Decoded::kBad, i, n, 2};
          const std::uint32_t e = d.grid3.At(t, b3);
          if (e == 0) return {Decoded::kBad, i, n, 3};
          out[n++] = e;
          i += 3;
          continue;
        }
      }
      const std::uint32_t e = d.grid.At(b, t);
      if (e == 0) return {Decoded::kBad, i, n, t >= 0x80 && (kRoles[t] & kTrail) != 0 ? 2u : 1u};
      if ((e & kPairFlag) != 0) {
        if (room - n < 2) return {Decoded::kOutputFull, i, n, 0};
        const PairEntry &pair = d.pairs[e & ~kPairFlag];
        out[n++] = pair.first;
        out[n++] = pair.second;
      } else {
        out[n++] = e;
      }
      i += 2;
      continue;
    }
    if (d.high != nullptr && d.high[b - 0x80] != 0) {
      out[n++] = d.high[b - 0x80];
      ++i;
      continue;
    }
    return {Decoded::kBad, i, n, 1};
  }
  return {Decoded::kDone, i, n, 0};
}

// ---- encoding -----------------------------------------------------------------

// The bytes a table value stands for.
template <Form kForm>
std::size_t ValueLength(std::uint32_t v) {
  if (v < 0x100) return 1;
  if (kForm == Form::kEucJP && v < 0x8000) return 3;
  return 2;
}

template <Form kForm>
void PutValue(std::uint32_t v, std::uint8_t *out) {
  if (v < 0x100) {
    out[0] = static_cast<std::uint8_t>(v);
  } else if (kForm == Form::kEucJP && v < 0x8000) {
    out[0] = 0x8F;
    out[1] = static_cast<std::uint8_t>(v >> 8 | 0x80);
    out[2] = static_cast<std::uint8_t>((v & 0xFF) | 0x80);
  } else {
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v & 0xFF);
  }
}

std::uint32_t SupplementaryValue(const CodingData &d, char32_t c) {
  const SupplementaryEntry *end = d.supplementary + d.supplementary_count;
  const SupplementaryEntry *e = std::lower_bound(
      d.supplementary, end, static_cast<std::uint32_t>(c),
      [](const SupplementaryEntry &s, std::uint32_t v) { return s.code_point < v; });
  return e != end && e->code_point == c ? e->value : 0;
}

// Big5-HKSCS: the pair that starts with first and ends with second (0 for
// any second: whether first starts one), or null.
const PairEntry *FindPair(const CodingData &d, char32_t first, char32_t second) {
  for (std::size_t k = 0; k < d.pair_count; ++k)
    if (d.pairs[k].first == first && (second == 0 || d.pairs[k].second == second)) return &d.pairs[k];
  return nullptr;
}

// Encoder state (Big5-HKSCS): word 0 holds a letter that may start a pair
// with the next code point, 0 when none.
template <Form kForm>
EncodeResult EncodeDouble(CodecState &state, const CodingData &d, const char32_t *in,
                          std::size_t count, std::uint8_t *out, std::size_t room) {
  std::size_t i = 0, w = 0;
  for (; i < count; ++i) {
    const char32_t c = in[i];
    if constexpr (kForm == Form::kHKSCS) {
      if (state.word[0] != 0) {
        const char32_t held = state.word[0];
        const PairEntry *pair = FindPair(d, held, c);
        const std::uint32_t v = pair != nullptr ? pair->value : d.bmp[held];
        if (room - w < 2) return {Encoded::kOutputFull, i, w};
        PutValue<kForm>(v, out + w);
        w += 2;
        state.word[0] = 0;
        if (pair != nullptr) continue;
      }
    }
    if (c < 0x80) {
      if (w == room) return {Encoded::kOutputFull, i, w};
      out[w++] = static_cast<std::uint8_t>(c);
      continue;
    }
    std::uint32_t v = c < 0x10000 && (c < 0xD800 || c > 0xDFFF) ? d.bmp[c] : 0;
    if constexpr (kForm == Form::kGB18030) {
      if (v == 0) {
        const long linear = Gb18030LinearOf(d, c);
        if (linear < 0 || (c >= 0xD800 && c <= 0xDFFF)) return {Encoded::kUnmappable, i, w};
        if (room - w < 4) return {Encoded::kOutputFull, i, w};
        PutGb18030(static_cast<std::uint32_t>(linear), out + w);
        w += 4;
        continue;
      }
    }
    if (v == 0 && c >= 0x10000 && c <= 0x10FFFF && d.supplementary_count > 0) v = SupplementaryValue(d, c);
    if (v == 0) return {Encoded::kUnmappable, i, w};
    if constexpr (kForm == Form::kHKSCS) {
      if (FindPair(d, c, 0) != nullptr) {
        state.word[0] = c;
        continue;
      }
    }
    const std::size_t length = ValueLength<kForm>(v);
    if (room - w < length) return {Encoded::kOutputFull, i, w};
    PutValue<kForm>(v, out + w);
    w += length;
  }
  return {Encoded::kDone, i, w};
}

// Big5-HKSCS at the end: the letter still held.
EncodeResult FinishHKSCS(CodecState &state, const CodingData &d, std::uint8_t *out, std::size_t room) {
  if (state.word[0] == 0) return {Encoded::kDone, 0, 0};
  if (room < 2) return {Encoded::kOutputFull, 0, 0};
  PutValue<Form::kHKSCS>(d.bmp[state.word[0]], out);
  state.word[0] = 0;
  return {Encoded::kDone, 0, 2};
}


// ---- fast paths (codec.h) -------------------------------------------------------

template <bool kUtf16>
std::size_t UnicodeLength(char32_t c) {
  return kUtf16 ? (c < 0x10000 ? 2 : 4) : Utf8Length(c);
}

template <bool kUtf16>
void PutUnicode(char32_t c, std::uint8_t *out) {
  if constexpr (kUtf16) {
    if (c < 0x10000) {
      Store16LE(out, static_cast<std::uint16_t>(c));
    } else {
      Store16LE(out, static_cast<std::uint16_t>(HighSurrogate(c)));
      Store16LE(out + 2, static_cast<std::uint16_t>(LowSurrogate(c)));
    }
  } else {
    PutUtf8(c, out);
  }
}

// Copies the ASCII bytes from in (at most n of them, and as many as fit
// in room) to UTF-8 or UTF-16LE; returns how many.
template <bool kUtf16>
std::size_t CopyAscii(const std::uint8_t *in, std::size_t n, std::uint8_t *out, std::size_t room) {
  if (kUtf16) room /= 2;
  const std::uint8_t *end = SkipAscii(in, in + std::min(n, room));
  const std::size_t k = static_cast<std::size_t>(end - in);
  if constexpr (kUtf16) {
    for (std::size_t j = 0; j < k; ++j) {
      out[2 * j] = in[j];
      out[2 * j + 1] = 0;
    }
  } else {
    std::memcpy(out, in, k);
  }
  return k;
}

// One character the pair tables do not hold (a single byte of the coding,
// a pair of code points, a four-byte or three-byte code, a bad sequence):
// written when it is a plain character, else 0 (the general path's).
template <const ByteRoles &kRoles, Form kForm, bool kUtf16>
std::size_t DecodeOther(const CodingData &d, const std::uint8_t *in, std::size_t size,
                        std::uint8_t *out, std::size_t room, std::size_t *written) {
  const unsigned b = in[0];
  char32_t c;
  std::size_t length;
  if ((kRoles[b] & kLead) != 0) {
    if (size < 2 || (kForm == Form::kEucJP && b == 0x8F)) return 0;
    const std::uint32_t e = d.grid.At(b, in[1]);
    if (e == 0 || (e & kPairFlag) != 0) return 0;
    c = e;
    length = 2;
  } else if (d.high != nullptr && d.high[b - 0x80] != 0) {
    c = d.high[b - 0x80];
    length = 1;
  } else {
    return 0;
  }
  const std::size_t need = UnicodeLength<kUtf16>(c);
  if (room < need) return 0;
  PutUnicode<kUtf16>(c, out);
  *written = need;
  return length;
}

// Eight bytes below 0x80 at in, written as UTF-8 or UTF-16LE.
template <bool kUtf16>
void PutAscii8(const std::uint8_t *in, std::uint8_t *out) {
  if constexpr (kUtf16) {
    // Each byte b becomes the little-endian unit b, 00: spread the eight
    // bytes of one word over two.
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    std::uint64_t low = word & 0xFFFFFFFFu, high = word >> 32;
    auto spread = [](std::uint64_t x) {
      x = (x | x << 16) & 0x0000FFFF0000FFFFull;
      x = (x | x << 8) & 0x00FF00FF00FF00FFull;
      return x;
    };
    low = spread(low);
    high = spread(high);
    std::memcpy(out, &low, 8);
    std::memcpy(out + 8, &high, 8);
  } else {
    std::memcpy(out, in, 8);
  }
}

// How far a straight loop came, and whether it stopped before a character
// it does not take (rather than at the bound it was given).
struct DecodeProgress {
  std::size_t i, w;
  bool stopped;
};

// From i, w while i is before until (a character may take it past) and 8
// bytes of input and 16 of room are left: eight bytes at a time up to the
// first byte of 0x80 or above (the ASCII before it written with one
// store), then the run of two-byte characters of the BMP from the pair
// tables, one load each; anything else goes to DecodeOther, and the last
// few bytes through the same steps with their bounds checked. May write
// past what it reports, within room.
template <const ByteRoles &kRoles, Form kForm, bool kUtf16>
DecodeProgress ScalarDecodeFast(const CodingData &d, const std::uint8_t *in, std::size_t size,
                                std::size_t until, std::uint8_t *out, std::size_t room, std::size_t i,
                                std::size_t w) {
  const std::uint16_t *const pair16 = d.pair_utf16;
  const std::uint32_t *const pair8 = d.pair_utf8;
  for (;;) {
    while (i < until && size - i >= 8 && room - w >= 16) {
      std::uint64_t word;
      std::memcpy(&word, in + i, 8);
      const std::uint64_t high = word & 0x8080808080808080ull;
      PutAscii8<kUtf16>(in + i, out + w);
      if (high == 0) {
        i += 8;
        w += kUtf16 ? 16 : 8;
        continue;
      }
      const std::size_t k = static_cast<std::size_t>(std::countr_zero(high)) >> 3;
      i += k;
      w += kUtf16 ? 2 * k : k;
      // A run of double-byte characters.
      bool other = false;
      while (size - i >= 2 && room - w >= 4) {
        const std::uint16_t pair = Load16LE(in + i);
        if constexpr (kUtf16) {
          const std::uint16_t u = pair16[pair];
          if (u == 0) {
            other = true;
            break;
          }
          Store16LE(out + w, u);
          w += 2;
        } else {
          const std::uint32_t e = pair8[pair];
          if (e == 0) {
            other = true;
            break;
          }
          const std::uint32_t bytes = e & 0xFFFFFF;
          std::memcpy(out + w, &bytes, 4);
          w += e >> 24;
        }
        i += 2;
        if (i == size || in[i] < 0x80) break;
      }
      if (other) break;
    }
    if (i == size) break;
    if (i >= until) return {i, w, false};
    // Near the ends, or a character the pair tables do not hold.
    const unsigned b = in[i];
    if (b < 0x80) {
      const std::size_t need = kUtf16 ? 2 : 1;
      if (room - w < need) break;
      if constexpr (kUtf16)
        Store16LE(out + w, static_cast<std::uint16_t>(b));
      else
        out[w] = static_cast<std::uint8_t>(b);
      w += need;
      ++i;
      continue;
    }
    std::size_t wrote = 0;
    const std::size_t took = DecodeOther<kRoles, kForm, kUtf16>(d, in + i, size - i, out + w, room - w, &wrote);
    if (took == 0) break;
    i += took;
    w += wrote;
  }
  return {i, w, true};
}

#ifdef QZ_X86
// A coding's lead bytes as at most two ranges, for classing them 32 at a
// time with two comparisons each (checked against the roles below).
struct LeadRanges {
  unsigned first[2] = {0x100, 0x100}, last[2] = {0, 0};
};
constexpr LeadRanges LeadRangesOf(const ByteRoles &roles) {
  LeadRanges r;
  int k = -1;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const bool lead = (roles[b] & kLead) != 0;
    const bool before = b > 0x80 && (roles[b - 1] & kLead) != 0;
    if (lead && !before && ++k < 2) r.first[k] = b;
    if (lead && k < 2) r.last[k] = b;
  }
  return k < 2 ? r : LeadRanges{};
}
constexpr bool SameLeads(const ByteRoles &roles) {
  const LeadRanges r = LeadRangesOf(roles);
  for (unsigned b = 0; b < 0x100; ++b) {
    const bool in = (b >= r.first[0] && b <= r.last[0]) || (b >= r.first[1] && b <= r.last[1]);
    if (in != ((roles[b] & kLead) != 0)) return false;
  }
  return true;
}
static_assert(SameLeads(kEucRoles) && SameLeads(kGbkRoles) && SameLeads(kBig5Roles) &&
              SameLeads(kBig5CodePageRoles) && SameLeads(kSjisRoles) && SameLeads(kEucJpRoles) &&
              SameLeads(kUhcRoles));

// The bytes of v that lie in first..last (0x80 or above), as 0xFF.
QZ_TARGET_AVX2_BMI inline __m256i InRange(__m256i flipped, unsigned first, unsigned last) {
  if (first > last) return _mm256_setzero_si256();
  return _mm256_and_si256(_mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(static_cast<char>((first ^ 0x80) - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>((last ^ 0x80) + 1)), flipped));
}

// Room a block needs: 64 UTF-16 units, or 65 bytes and a UTF-8 byte more
// for each of up to 32 pairs, and what the last shuffle writes past them.
template <bool kUtf16>
inline constexpr std::size_t kBlockRoom = kUtf16 ? 128 : 112;

// From i, w over 64-byte blocks with AVX2 while 65 bytes of input and
// kBlockRoom of room are left: the lead bytes classed 32 at a time, the
// character starts found from them (SplitLeads), the bytes below 0x80
// placed eight source bytes at a time with one shuffle (kWidenKeptBytes
// for UTF-16, kSpreadAfterLeads for UTF-8, which leaves a byte free
// behind each lead: a pair is three bytes of UTF-8), then each pair
// looked up and stored over its place. Stops before a block with a
// single byte of 0x80 or above, and before a pair the pair tables do not
// hold (or, for UTF-8, one that is not three bytes long); a block of bytes
// below 0x80 is copied whole. May write past what it reports, within
// room.
template <const ByteRoles &kRoles, bool kUtf16>
QZ_TARGET_AVX2_BMI FastResult BlockDecodeFast(const CodingData &d, const std::uint8_t *in, std::size_t size,
                                              std::uint8_t *out, std::size_t room, std::size_t i,
                                              std::size_t w) {
  constexpr LeadRanges kRanges = LeadRangesOf(kRoles);
  const std::uint16_t *const pair16 = d.pair_utf16;
  const std::uint32_t *const pair8 = d.pair_utf8;
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  while (size - i >= 65 && room - w >= kBlockRoom<kUtf16>) {
    const std::uint8_t *p = in + i;
    std::uint8_t *o = out + w;
    __m256i v[2];
    std::uint64_t leads = 0, high = 0;
    for (int k = 0; k < 2; ++k) {
      v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * k));
      const __m256i x = _mm256_xor_si256(v[k], flip);
      const __m256i lead = _mm256_or_si256(InRange(x, kRanges.first[0], kRanges.last[0]),
                                           InRange(x, kRanges.first[1], kRanges.last[1]));
      leads |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(lead))) << (32 * k);
      high |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(v[k]))) << (32 * k);
    }
    if (high == 0) {
      for (int k = 0; k < 2; ++k) {
        if constexpr (kUtf16) {
          _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 64 * k),
                              _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v[k])));
          _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 64 * k + 32),
                              _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v[k], 1)));
        } else {
          _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + 32 * k), v[k]);
        }
      }
      i += 64;
      w += kUtf16 ? 128 : 64;
      continue;
    }
    const LeadsAndTrails split = SplitLeads(leads);
    const std::uint64_t starts = ~split.trails;
    if ((starts & high & ~split.starting_leads) != 0) break;
    const unsigned carry = static_cast<unsigned>(split.starting_leads >> 63);
    std::uint64_t pairs = split.starting_leads;
    std::size_t at = 0;
    if constexpr (kUtf16) {
      for (int g = 0; g < 8; ++g) {
        const unsigned mask = static_cast<unsigned>(starts >> (8 * g)) & 0xFF;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 8 * g));
        const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i *>(kWidenKeptBytes.control[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 2 * at), _mm_shuffle_epi8(bytes, control));
        at += static_cast<unsigned>(std::popcount(mask));
      }
      // The unit of the pair at j goes to j less the pairs before it:
      // to byte 2 * j + back, back less two for each (unsigned, so that
      // the sum is one address computation).
      for (std::size_t back = 0; pairs != 0; back -= 2) {
        const auto j = static_cast<std::size_t>(std::countr_zero(pairs));
        const std::size_t place = 2 * j + back;
        const std::uint16_t u = pair16[Load16LE(p + j)];
        if (u == 0) return {i + j, w + place};
        Store16LE(o + place, u);
        pairs &= pairs - 1;
      }
      i += 64 + carry;
      w += 2 * at;
    } else {
      const std::uint64_t all = pairs;
      for (int g = 0; g < 8; ++g) {
        const unsigned mask = static_cast<unsigned>(all >> (8 * g)) & 0xFF;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 8 * g));
        const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i *>(kSpreadAfterLeads.control[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(o + at), _mm_shuffle_epi8(bytes, control));
        at += 8 + static_cast<unsigned>(std::popcount(mask));
      }
      // The bytes of the pair at j go to j plus the pairs before it.
      for (unsigned before = 0; pairs != 0; ++before) {
        const auto j = static_cast<unsigned>(std::countr_zero(pairs));
        const std::size_t place = j + before;
        const std::uint32_t e = pair8[Load16LE(p + j)];
        // Its length byte not 3, with one comparison.
        if (e - 0x3000000u >= 0x1000000u) return {i + j, w + place};
        Store16LE(o + place, static_cast<std::uint16_t>(e));
        o[place + 2] = static_cast<std::uint8_t>(e >> 16);
        pairs &= pairs - 1;
      }
      i += 64 + carry;
      w += at + carry;
    }
  }
  return {i, w};
}
#endif

// The straight way to UTF-8 or UTF-16LE: 64-byte blocks where the CPU has
// AVX2 (BlockDecodeFast), the scalar loop for the next 64 bytes where a
// block stopped, and for the rest.
template <const ByteRoles &kRoles, Form kForm, bool kUtf16>
FastResult DecodeFast(const CodingData &d, const std::uint8_t *in, std::size_t size,
                      std::uint8_t *out, std::size_t room) {
  std::size_t i = 0, w = 0;
#ifdef QZ_X86
  if (size >= 65 && room >= kBlockRoom<kUtf16> && CpuHasAvx2Bmi()) {
    for (;;) {
      const FastResult done = BlockDecodeFast<kRoles, kUtf16>(d, in, size, out, room, i, w);
      const bool moved = done.read != i;
      i = done.read;
      w = done.written;
      if (size - i < 65 || room - w < kBlockRoom<kUtf16>) break;
      if (!moved) {
        const DecodeProgress r =
            ScalarDecodeFast<kRoles, kForm, kUtf16>(d, in, size, i + 64, out, room, i, w);
        i = r.i;
        w = r.w;
        if (r.stopped) return {i, w};
      }
    }
  }
#endif
  const DecodeProgress r = ScalarDecodeFast<kRoles, kForm, kUtf16>(d, in, size, size, out, room, i, w);
  return {r.i, r.w};
}

// Writes the value of one BMP code point c (from the encoding table), when
// it is a plain one, or in GB18030 its four-byte code (the no-break space,
// U+2027 and the like are common enough in Chinese text that stopping the
// straight path at each costs more than the look-up); 0 when not (the
// general path's).
template <Form kForm>
std::size_t PutFast(const CodingData &d, char32_t c, std::uint8_t *out, std::size_t room) {
  const std::uint32_t v = d.bmp[c];  // 0 for the surrogates and what the coding lacks
  if constexpr (kForm == Form::kGB18030) {
    if (v == 0) {
      if (c >= 0xD800 && c <= 0xDFFF) return 0;
      const long linear = Gb18030LinearOf(d, c);
      if (linear < 0 || room < 4) return 0;
      PutGb18030(static_cast<std::uint32_t>(linear), out);
      return 4;
    }
  }
  if (v == 0) return 0;
  if (kForm == Form::kHKSCS && FindPair(d, c, 0) != nullptr) return 0;
  if (v >= 0x8000 && room >= 2) {  // a lead and a trail: the common case
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v);
    return 2;
  }
  const std::size_t need = ValueLength<kForm>(v);
  if (room < need) return 0;
  PutValue<kForm>(v, out);
  return need;
}

#ifdef QZ_X86
// From UTF-16LE eight units a turn with AVX2 (unicode/narrow_units.h) from
// in + i, out + w while a block and its output fit: each unit below 0x80
// itself, every other its table value, two bytes high byte first for a
// value of 0x100 or more; with kAsciiRuns, sixteen units below 0x80
// packed at once (not for the units of the UTF-8 path, whose long ASCII
// runs are copied before they become units). A block
// holding a unit the coding lacks (value 0, the surrogates among them)
// or, in EUC-JP, one of three bytes stops the loop there, for the scalar
// steps. Each block is stored whole (16 bytes): the room behind what is
// written is the caller's scratch, and the next block's store covers it.
// For Big5-HKSCS a block with a unit of U+0080..U+00FF stops too, so
// that a letter that may begin a pair reaches PutFast, which leaves it to
// the general path.
template <Form kForm, bool kAsciiRuns>
QZ_TARGET_AVX2 FastResult EncodeUtf16Blocks(const CodingData &d, const std::uint8_t *in, std::size_t size,
                                            std::uint8_t *out, std::size_t room, std::size_t i, std::size_t w) {
  const std::uint16_t *const table = d.bmp;
  const __m128i not_ascii = _mm_set1_epi16(static_cast<short>(0xFF80));
  while (size - i >= 16 && room - w >= 16) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
    if (kAsciiRuns && size - i >= 32) {
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 16));
      if (_mm_testz_si128(_mm_or_si128(u, next), not_ascii)) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + w), _mm_packus_epi16(u, next));
        i += 32;
        w += 16;
        continue;
      }
    }
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, not_ascii), _mm_setzero_si128());
    const __m128i v = _mm_blendv_epi8(LookUpUnits8(table, in + i), u, ascii);
    __m128i stop = _mm_andnot_si128(ascii, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
    if constexpr (kForm == Form::kEucJP) {
      // 0x100..0x7FFF: 8F and two bytes.
      const __m128i three = _mm_andnot_si128(
          _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(0x7F00)), _mm_setzero_si128()),
          _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0x8000))), _mm_setzero_si128()));
      stop = _mm_or_si128(stop, three);
    }
    if constexpr (kForm == Form::kHKSCS) {
      // U+0080..U+00FF one at a time: the letters that begin the coding's
      // pairs with a mark are among them (PairStartsAreLatin1).
      const __m128i latin1 = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                             _mm_setzero_si128());
      stop = _mm_or_si128(stop, _mm_andnot_si128(ascii, latin1));
    }
    if (_mm_movemask_epi8(stop) != 0) break;
    const unsigned m = WideLanes(v);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + w), PackLanes(v, m, kPackHighFirst));
    w += 8u + static_cast<unsigned>(std::popcount(m));
    i += 16;
  }
  return {i, w};
}
#endif

// From UTF-16LE where the CPU has AVX2: blocks of eight units, and after
// each stop the next eight units (or the last few) one at a time.
template <Form kForm>
FastResult EncodeUtf16WithBlocks(const CodingData &d, const std::uint8_t *in, std::size_t size,
                                 std::uint8_t *out, std::size_t room) {
  std::size_t i = 0, w = 0;
  for (;;) {
#ifdef QZ_X86
    const FastResult blocks = EncodeUtf16Blocks<kForm, true>(d, in, size, out, room, i, w);
    i = blocks.read;
    w = blocks.written;
#endif
    const std::size_t until = size - i >= 32 ? i + 16 : size;
    while (until - i >= 2) {
      const char32_t c = Load16LE(in + i);
      if (c < 0x80) {
        if (w == room) return {i, w};
        out[w++] = static_cast<std::uint8_t>(c);
        i += 2;
        continue;
      }
      const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
      if (n == 0) return {i, w};
      w += n;
      i += 2;
    }
    if (until == size) return {i, w};
  }
}

#ifdef QZ_X86
// From UTF-8 where the CPU has AVX2: runs of 32 bytes of ASCII or more
// copied, the text between them up to 1024 characters at a time decoded
// into UTF-16 units (convert/utf8_blocks.h) and those taken as from
// UTF-16LE, the characters the blocks leave (four-byte ones, bad ones,
// the last few) one at a time. No allocation: the units are on the
// stack.
template <Form kForm>
FastResult EncodeUtf8WithBlocks(const CodingData &d, const std::uint8_t *in, std::size_t size,
                                std::uint8_t *out, std::size_t room) {
  constexpr std::size_t kUnits = 1024;
  alignas(32) std::uint16_t units[kUnits + 16];
  std::size_t i = 0, w = 0;
  for (;;) {
    const std::size_t ascii = CopyAsciiAvx2(in + i, size - i, out + w, room - w);
    i += ascii;
    w += ascii;
    const Utf8Units decoded = Utf8ToUnitsAvx2(in, size, i, units, kUnits);
    if (decoded.written > 0) {
      // The units made up to a whole block with zeros, which take one
      // byte each at the end of the last block's bytes and are taken
      // back from its length.
      const std::size_t whole = (decoded.written + 7) & ~std::size_t{7};
      std::memset(units + decoded.written, 0, 2 * (whole - decoded.written));
      const auto *const as_bytes = reinterpret_cast<const std::uint8_t *>(units);
      const FastResult blocks = EncodeUtf16Blocks<kForm, false>(d, as_bytes, 2 * whole, out, room, 0, w);
      std::size_t k = blocks.read / 2;
      w = blocks.written;
      if (k > decoded.written) {
        w -= k - decoded.written;
        k = decoded.written;
      }
      for (; k < decoded.written; ++k) {
        const char32_t c = units[k];
        if (c < 0x80) {
          if (w == room) break;
          out[w++] = static_cast<std::uint8_t>(c);
          continue;
        }
        const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
        if (n == 0) break;
        w += n;
      }
      if (k < decoded.written) {
        // Stopped inside: back to the start of character k.
        for (std::size_t j = 0; j < k; ++j) i += Utf8SequenceLength(in[i]);
        return {i, w};
      }
      i = decoded.read;
      continue;
    }
    // The blocks took nothing: the next characters one at a time.
    const std::size_t until = size - i >= 64 ? i + 16 : size;
    while (i < until) {
      const unsigned b = in[i];
      if (b < 0x80) {
        if (w == room) return {i, w};
        out[w++] = static_cast<std::uint8_t>(b);
        ++i;
        continue;
      }
      char32_t c;
      const std::size_t length = ReadUtf8(in + i, size - i, &c);
      if (length == 0 || c >= 0x10000) return {i, w};
      const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
      if (n == 0) return {i, w};
      w += n;
      i += length;
    }
    if (i == size) return {i, w};
  }
}
#endif

// Whether every letter that begins one of the coding's pairs with a mark
// is in U+0080..U+00FF, where the block loops stop for Big5-HKSCS (so its
// table's pairs, not a list of their own, decide).
bool PairStartsAreLatin1(const CodingData &d) {
  for (std::size_t k = 0; k < d.pair_count; ++k)
    if (d.pairs[k].first < 0x80 || d.pairs[k].first > 0xFF) return false;
  return true;
}

// From UTF-16LE: four units below 0x80 at a time, else one unit and its
// table value (a lead and a trail written at once). From UTF-8: eight
// bytes at a time up to the first of 0x80 or above (the ASCII before it
// with one store), then the run of three-byte sequences (all of CJK). The
// rest, and the last few units or bytes, one code point at a time.
template <Form kForm, bool kUtf16>
FastResult EncodeFast(const CodingData &d, const std::uint8_t *in, std::size_t size,
                      std::uint8_t *out, std::size_t room) {
  const std::uint16_t *const bmp = d.bmp;
  std::size_t i = 0, w = 0;
  if constexpr (kUtf16) {
#ifdef QZ_X86
    if ((kForm != Form::kHKSCS || PairStartsAreLatin1(d)) && CpuVectorLevel() >= 2)
      return EncodeUtf16WithBlocks<kForm>(d, in, size, out, room);
#endif
    while (size - i >= 8 && room - w >= 8) {
      std::uint64_t units;
      std::memcpy(&units, in + i, 8);
      if ((units & 0xFF80FF80FF80FF80ull) == 0) {
        out[w] = in[i];
        out[w + 1] = in[i + 2];
        out[w + 2] = in[i + 4];
        out[w + 3] = in[i + 6];
        i += 8;
        w += 4;
        continue;
      }
      const unsigned c = Load16LE(in + i);
      if (c < 0x80) {
        out[w++] = static_cast<std::uint8_t>(c);
        i += 2;
        continue;
      }
      const unsigned v = bmp[c];
      if (v < 0x8000 || (kForm == Form::kHKSCS && FindPair(d, c, 0) != nullptr)) break;
      out[w] = static_cast<std::uint8_t>(v >> 8);
      out[w + 1] = static_cast<std::uint8_t>(v);
      w += 2;
      i += 2;
    }
    while (size - i >= 2) {
      const char32_t c = Load16LE(in + i);
      if (c < 0x80) {
        if (w == room) break;
        out[w++] = static_cast<std::uint8_t>(c);
        i += 2;
        continue;
      }
      const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
      if (n == 0) break;
      w += n;
      i += 2;
    }
  } else {
#ifdef QZ_X86
    if ((kForm != Form::kHKSCS || PairStartsAreLatin1(d)) && CpuVectorLevel() >= 2)
      return EncodeUtf8WithBlocks<kForm>(d, in, size, out, room);
#endif
    for (;;) {
      while (size - i >= 8 && room - w >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t high = word & 0x8080808080808080ull;
        std::memcpy(out + w, in + i, 8);
        if (high == 0) {
          i += 8;
          w += 8;
          continue;
        }
        const std::size_t k = static_cast<std::size_t>(std::countr_zero(high)) >> 3;
        i += k;
        w += k;
        bool other = false;
        while (size - i >= 3 && room - w >= 2) {
          const unsigned b = in[i];
          // E1..EF with two continuation bytes, ED only below the
          // surrogates (80..9F: Hangul); E0 takes the general reader.
          const unsigned b1 = in[i + 1], b2 = in[i + 2];
          if (b - 0xE1 > 0xEF - 0xE1 || ((b1 & 0xC0) | (b2 & 0xC0) >> 2) != 0xA0) {
            other = true;
            break;
          }
          if (b == 0xED && b1 >= 0xA0) {  // a surrogate: the general path's
            other = true;
            break;
          }
          const unsigned v = bmp[(b & 0x0F) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu)];
          if (v < 0x8000) {
            other = true;
            break;
          }
          out[w] = static_cast<std::uint8_t>(v >> 8);
          out[w + 1] = static_cast<std::uint8_t>(v);
          w += 2;
          i += 3;
          if (i == size || in[i] < 0x80) break;
        }
        if (other) break;
      }
      if (i == size) break;
      const unsigned b = in[i];
      if (b < 0x80) {
        if (w == room) break;
        out[w++] = static_cast<std::uint8_t>(b);
        ++i;
        continue;
      }
      char32_t c;
      const std::size_t length = ReadUtf8(in + i, size - i, &c);
      if (length == 0 || c >= 0x10000) break;
      const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
      if (n == 0) break;
      w += n;
      i += length;
    }
  }
  return {i, w};
}

template <const ByteRoles &kRoles, Form kForm>
struct Fast {
  static constexpr FastPaths kPaths = {DecodeFast<kRoles, kForm, false>, DecodeFast<kRoles, kForm, true>,
                                       EncodeFast<kForm, false>, EncodeFast<kForm, true>};
};

template <const ByteRoles &kRoles, Form kForm>
constexpr Codec DoubleByte(const char *table, unsigned max_bytes) {
  return {DecodeDouble<kRoles, kForm>,
          EncodeDouble<kForm>,
          nullptr,
          nullptr,
          kForm == Form::kHKSCS ? FinishHKSCS : nullptr,
          table,
          max_bytes,
          kForm == Form::kHKSCS ? 2u : 0u,
          '?',
          &Fast<kRoles, kForm>::kPaths};
}

}  // namespace

const Codec kGB2312Codec = DoubleByte<kEucRoles, Form::kPlain>("QZCVGB.TAB", 2);
const Codec kGBKCodec = DoubleByte<kGbkRoles, Form::kPlain>("QZCVGBK.TAB", 2);
const Codec kGB18030Codec = DoubleByte<kGbkRoles, Form::kGB18030>("QZCVG18.TAB", 4);
const Codec kBig5Codec = DoubleByte<kBig5Roles, Form::kPlain>("QZCVB5.TAB", 2);
const Codec kCP950Codec = DoubleByte<kBig5CodePageRoles, Form::kPlain>("QZCV950.TAB", 2);
// A held letter and the code point after it: two codes at most.
const Codec kBig5HKSCSCodec = DoubleByte<kBig5CodePageRoles, Form::kHKSCS>("QZCVHK.TAB", 4);
const Codec kShiftJISCodec = DoubleByte<kSjisRoles, Form::kPlain>("QZCVSJ.TAB", 2);
const Codec kCP932Codec = DoubleByte<kSjisRoles, Form::kPlain>("QZCV932.TAB", 2);
const Codec kEUCJPCodec = DoubleByte<kEucJpRoles, Form::kEucJP>("QZCVEUCJ.TAB", 3);
const Codec kEUCKRCodec = DoubleByte<kEucRoles, Form::kPlain>("QZCVKR.TAB", 2);
const Codec kCP949Codec = DoubleByte<kUhcRoles, Form::kPlain>("QZCV949.TAB", 2);

}  // namespace qz::convert
