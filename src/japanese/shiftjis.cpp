// Shift-JIS <-> EUC-JP (JIS X 0208 in EUC form).
//
// The arithmetic of both directions is SjisToEuc and EucToSjis in
// core/codespace.h, where the relation is written down; the string routines
// apply it through tables made from it.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// On x86 (64- and 32-bit) the string loops have 16-byte (SSE2) and 32-byte
// (AVX2) forms, built for those instruction sets whatever the compiler's
// baseline and used when the CPU is found to have them at run time.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QZ_JA_X86 1
#define QZ_SSE2 __attribute__((target("sse2")))
#define QZ_AVX2 __attribute__((target("avx2")))
// The vector loops' entry points align the stack for their spills
// themselves: 32-bit Windows callers guarantee only 4 bytes.
#if defined(__i386__)
#define QZ_VECTOR_ENTRY __attribute__((force_align_arg_pointer))
#else
#define QZ_VECTOR_ENTRY
#endif
#endif

#include "core/codespace.h"
#include "japanese/japanese.h"

namespace qz {

const unsigned char HalfKanaTable[63][2] = {
    {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45},  // A1..A5 。「」、・
    {0x83, 0x92}, {0x83, 0x40}, {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46},  // A6..AA ヲァィゥェ
    {0x83, 0x48}, {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87}, {0x83, 0x62},  // AB..AF ォャュョッ
    {0x81, 0x5B}, {0x83, 0x41}, {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47},  // B0..B4 ーアイウエ
    {0x83, 0x49}, {0x83, 0x4A}, {0x83, 0x4C}, {0x83, 0x4E}, {0x83, 0x50},  // B5..B9 オカキクケ
    {0x83, 0x52}, {0x83, 0x54}, {0x83, 0x56}, {0x83, 0x58}, {0x83, 0x5A},  // BA..BE コサシスセ
    {0x83, 0x5C}, {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65},  // BF..C3 ソタチツテ
    {0x83, 0x67}, {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B}, {0x83, 0x6C},  // C4..C8 トナニヌネ
    {0x83, 0x6D}, {0x83, 0x6E}, {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77},  // C9..CD ノハヒフヘ
    {0x83, 0x7A}, {0x83, 0x7D}, {0x83, 0x7E}, {0x83, 0x80}, {0x83, 0x81},  // CE..D2 ホマミムメ
    {0x83, 0x82}, {0x83, 0x84}, {0x83, 0x86}, {0x83, 0x88}, {0x83, 0x89},  // D3..D7 モヤユヨラ
    {0x83, 0x8A}, {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D}, {0x83, 0x8F},  // D8..DC リルレロワ
    {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},                              // DD..DF ン゛゜
};

namespace {

// The same transforms over byte values, as tables built from the
// arithmetic above, for the string routines.
struct SjisTables {
  std::array<std::uint8_t, 256> trail{};      // EUC trail of a Shift-JIS trail byte
  std::array<std::uint8_t, 256> odd_row{};    // 1 when that trail lies in the odd row
  std::array<std::uint8_t, 512> lead{};       // [odd_row * 256 + lead]: EUC lead
};
constexpr SjisTables MakeSjisTables() {
  SjisTables t;
  for (int b = 0; b < 256; ++b) {
    int l = 0x81, tr = b;
    SjisToEuc(l, tr);
    t.trail[b] = static_cast<std::uint8_t>(tr);
    t.odd_row[b] = b >= 0x40 && b <= 0x9E ? 1 : 0;
  }
  for (int odd = 0; odd < 2; ++odd)
    for (int b = 0; b < 256; ++b) {
      int l = b, tr = odd ? 0x40 : 0x9F;
      SjisToEuc(l, tr);
      t.lead[odd * 256 + b] = static_cast<std::uint8_t>(l);
    }
  return t;
}
constexpr SjisTables kSjis = MakeSjisTables();

struct EucTables {
  std::array<std::uint8_t, 256> lead{};   // Shift-JIS lead of an EUC lead byte
  std::array<std::uint8_t, 512> trail{};  // [(lead & 1) * 256 + trail]: Shift-JIS trail
};
constexpr EucTables MakeEucTables() {
  EucTables t;
  for (int b = 0; b < 256; ++b) {
    int l = b, tr = 0xA1;
    EucToSjis(l, tr);
    t.lead[b] = static_cast<std::uint8_t>(l);
  }
  for (int odd = 0; odd < 2; ++odd)
    for (int b = 0; b < 256; ++b) {
      int l = odd ? 0x21 : 0x22, tr = b;
      EucToSjis(l, tr);
      t.trail[odd * 256 + b] = static_cast<std::uint8_t>(tr);
    }
  return t;
}
constexpr EucTables kEuc = MakeEucTables();

// Class of a Shift-JIS byte in the string routines.
enum : std::uint8_t { kSingle = 0, kPair = 1, kBad = 2 };
constexpr std::array<std::uint8_t, 256> MakeSjisClass() {
  std::array<std::uint8_t, 256> c{};
  for (int b = 0; b < 256; ++b)
    c[b] = IsSjisLead(b) ? kPair : b >= 0xF0 ? kBad : kSingle;
  return c;
}
constexpr std::array<std::uint8_t, 256> kSjisClass = MakeSjisClass();

// A unit whose first byte is the last byte of [.., end) takes the byte at
// end as its partner, except the caller's terminating zero: that one is
// never consumed, so the text keeps its terminator.
inline bool LoneBeforeZero(const unsigned char *p, const unsigned char *end) {
  return p + 1 == end && *end == 0;
}

// Which bytes of a block of up to 64 begin a two-byte unit, as a bit mask,
// given the mask of the bytes that begin one when they stand at the start of
// a unit (`firsts`: EUC 0xA1 and above; Shift-JIS 0x81..0x9F, 0xE0..0xFF)
// and whether the block's first byte is the second byte of a unit begun
// before the block (`carry`, 0 or 1). The byte after one outside `firsts`
// always begins a unit (that byte was a single byte or the second of a
// pair), and so does the block's first byte unless it is carried, so in
// each run of `firsts` bytes the pairs begin at its first byte and at every
// second byte after it. Adding the runs' first bits at even positions
// clears exactly the runs that begin there.
constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;
constexpr std::uint64_t PairStarts(std::uint64_t firsts, std::uint64_t carry) {
  const std::uint64_t h = firsts & ~carry;
  const std::uint64_t run_heads = h & ~(h << 1);
  const std::uint64_t odd_runs = (h + (run_heads & kEvenBits)) & h;
  return ((h ^ odd_runs) & kEvenBits) | (odd_runs & ~kEvenBits);
}
static_assert(PairStarts(0b0111, 0) == 0b0101);        // a run from the block's start
static_assert(PairStarts(0b1110, 0) == 0b1010);        // a run from an odd position
static_assert(PairStarts(0b0111, 1) == 0b0010);        // the first byte carried
static_assert(PairStarts(0b1011011, 0) == 0b1001001);  // runs of two, two and one
static_assert(PairStarts(~0ull, 0) == kEvenBits);

#if defined(QZ_JA_X86)
// EUC -> Shift-JIS on vectors of bytes, for a block whose pair starts are
// known (PairStarts). With lead the mask of the pair starts and before
// the byte preceding each byte where that one is a pair start (zero
// elsewhere), so that before is nonzero, and at least 0xA1, exactly at the
// second bytes of pairs:
//   first byte b (0xA1..0xFF): (b + 1) / 2 + 0x30, or + 0x70 from 0xDF on,
//     which is EucToSjis's (j1 + 1) / 2 + 0x70, or + 0xB0 above row 0x5E;
//   second byte, j2 = b & 0x7F: t + 1 = j2 + 0x20 after an odd first byte,
//     j2 + 0x7F after an even one; t + 1 stays when it lies in 0x80..0x9E
//     (the sum 0x7F..0x9D takes one more) and loses the one otherwise;
//   every other byte is kept.

// Bytes 0x00 or 0xFF for the bits of a byte, lowest bit first.
constexpr std::array<std::uint64_t, 256> MakeByteMasks() {
  std::array<std::uint64_t, 256> m{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i)
      if (b >> i & 1u) m[b] |= 0xFFull << (8 * i);
  return m;
}
constexpr std::array<std::uint64_t, 256> kByteMasks = MakeByteMasks();

QZ_SSE2 inline __m128i ExpandBits16(unsigned bits) {
  return _mm_set_epi64x(static_cast<long long>(kByteMasks[bits >> 8 & 0xFFu]),
                        static_cast<long long>(kByteMasks[bits & 0xFFu]));
}

// The sixteen bytes before each byte of cur: prev's last byte, then cur's.
QZ_SSE2 inline __m128i ByteBefore16(__m128i cur, __m128i prev) {
  return _mm_or_si128(_mm_slli_si128(cur, 1), _mm_srli_si128(prev, 15));
}

QZ_SSE2 inline __m128i EucToSjisBytes16(__m128i v, __m128i lead, __m128i before) {
  const __m128i zero = _mm_setzero_si128();
  __m128i l = _mm_avg_epu8(v, zero);
  l = _mm_add_epi8(l, _mm_or_si128(_mm_set1_epi8(0x30),
                                   _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0xDE))),
                                                 _mm_set1_epi8(0x40))));
  const __m128i one = _mm_set1_epi8(1);
  const __m128i odd = _mm_cmpeq_epi8(_mm_and_si128(before, one), one);
  const __m128i j = _mm_and_si128(v, _mm_set1_epi8(0x7F));
  const __m128i t1 = _mm_sub_epi8(_mm_add_epi8(j, _mm_set1_epi8(0x7F)), _mm_and_si128(odd, _mm_set1_epi8(0x5F)));
  const __m128i t = _mm_add_epi8(t1, _mm_cmpgt_epi8(t1, _mm_set1_epi8(static_cast<char>(0x9E))));
  const __m128i trail = _mm_cmplt_epi8(before, zero);
  return _mm_or_si128(_mm_or_si128(_mm_and_si128(lead, l), _mm_and_si128(trail, t)),
                      _mm_andnot_si128(_mm_or_si128(lead, trail), v));
}

// Bit i set when byte i is 0xA1 or above.
QZ_SSE2 inline unsigned HighMask16(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_subs_epu8(v, _mm_set1_epi8(0x21))));
}

// Converts 64-byte blocks from p while more than 64 bytes are left, so that
// a pair begun in a block's last byte ends before the end position. Returns
// the position where the byte loop goes on, at the start of a unit.
QZ_SSE2 QZ_VECTOR_ENTRY unsigned char *EucToSjisBlocksSse2(unsigned char *p, const unsigned char *end) {
  std::uint64_t carry = 0;
  __m128i prev_firsts = _mm_setzero_si128();  // the pair starts' bytes, zero elsewhere
  while (end - p > 64) {
    __m128i v[4];
    std::uint64_t high = 0;
    for (int i = 0; i < 4; ++i) {
      v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
      high |= static_cast<std::uint64_t>(HighMask16(v[i])) << (16 * i);
    }
    const std::uint64_t leads = PairStarts(high, carry);
    if ((leads | carry) == 0) {
      prev_firsts = _mm_setzero_si128();
      p += 64;
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      const __m128i lead = ExpandBits16(static_cast<unsigned>(leads >> (16 * i)));
      const __m128i firsts = _mm_and_si128(lead, v[i]);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16 * i),
                       EucToSjisBytes16(v[i], lead, ByteBefore16(firsts, prev_firsts)));
      prev_firsts = firsts;
    }
    carry = leads >> 63;
    p += 64;
  }
  if (carry != 0) {
    const unsigned lead = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_srli_si128(prev_firsts, 15))) & 0xFFu;
    *p = kEuc.trail[(lead & 1u) * 256u + *p];
    ++p;
  }
  return p;
}

// The 32 bytes before each byte of cur: prev's last byte, then cur's.
QZ_AVX2 inline __m256i ByteBefore32(__m256i cur, __m256i prev) {
  return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 15);
}

// The constants of EucToSjisBytes32, made once per call: hidden from the
// optimizer so that it keeps them in registers or on the stack instead of
// building them again inside the loop.
struct EucConsts32 {
  __m256i c30, c70, cDE, c7F, c20, c9E;
};
QZ_AVX2 inline EucConsts32 MakeEucConsts32() {
  EucConsts32 k{_mm256_set1_epi8(0x30), _mm256_set1_epi8(0x70), _mm256_set1_epi8(static_cast<char>(0xDE)),
                _mm256_set1_epi8(0x7F), _mm256_set1_epi8(0x20), _mm256_set1_epi8(static_cast<char>(0x9E))};
  __asm__("" : "+x"(k.c30), "+x"(k.c70), "+x"(k.cDE), "+x"(k.c7F), "+x"(k.c20), "+x"(k.c9E));
  return k;
}

// EucToSjisBytes16 on 32 bytes; the blends look at bit 7 only, and shifting
// 16-bit lanes left by 7 brings each byte's bit 0 there.
QZ_AVX2 inline __m256i EucToSjisBytes32(const EucConsts32 &k, __m256i v, __m256i lead, __m256i before) {
  const __m256i l = _mm256_add_epi8(_mm256_avg_epu8(v, _mm256_setzero_si256()),
                                    _mm256_blendv_epi8(k.c30, k.c70, _mm256_cmpgt_epi8(v, k.cDE)));
  const __m256i j = _mm256_and_si256(v, k.c7F);
  const __m256i t1 = _mm256_blendv_epi8(_mm256_add_epi8(j, k.c7F), _mm256_add_epi8(j, k.c20),
                                        _mm256_slli_epi16(before, 7));
  const __m256i t = _mm256_add_epi8(t1, _mm256_cmpgt_epi8(t1, k.c9E));
  return _mm256_blendv_epi8(_mm256_blendv_epi8(v, t, before), l, lead);
}

QZ_AVX2 inline std::uint32_t HighMask32(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_subs_epu8(v, _mm256_set1_epi8(0x21))));
}

// EucToSjisBlocksSse2 with 32-byte vectors.
QZ_AVX2 QZ_VECTOR_ENTRY unsigned char *EucToSjisBlocksAvx2(unsigned char *p, const unsigned char *end) {
  std::uint64_t carry = 0;
  __m256i prev_firsts = _mm256_setzero_si256();
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  const __m256i spread0 = _mm256_setr_epi64x(0, 0x0101010101010101ll, 0x0202020202020202ll, 0x0303030303030303ll);
  const __m256i spread1 = _mm256_add_epi8(spread0, _mm256_set1_epi8(4));
  const EucConsts32 k = MakeEucConsts32();
  while (end - p > 64) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    const std::uint64_t high = HighMask32(v0) | static_cast<std::uint64_t>(HighMask32(v1)) << 32;
    const std::uint64_t leads = PairStarts(high, carry);
    if ((leads | carry) == 0) {
      prev_firsts = _mm256_setzero_si256();
      p += 64;
      continue;
    }
    const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(leads));
    const __m256i lead0 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread0), bit), bit);
    const __m256i lead1 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread1), bit), bit);
    const __m256i firsts0 = _mm256_and_si256(lead0, v0);
    const __m256i firsts1 = _mm256_and_si256(lead1, v1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p),
                        EucToSjisBytes32(k, v0, lead0, ByteBefore32(firsts0, prev_firsts)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 32),
                        EucToSjisBytes32(k, v1, lead1, ByteBefore32(firsts1, firsts0)));
    prev_firsts = firsts1;
    carry = leads >> 63;
    p += 64;
  }
  if (carry != 0) {
    const unsigned lead = static_cast<unsigned>(_mm256_extract_epi8(prev_firsts, 31)) & 0xFFu;
    *p = kEuc.trail[(lead & 1u) * 256u + *p];
    ++p;
  }
  return p;
}

// The vector loops this CPU can run: 0 none, 1 SSE2, 2 AVX2 as well.
int CpuVectors() {
  static const int level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") != 0) return 2;
    return __builtin_cpu_supports("sse2") != 0 ? 1 : 0;
  }();
  return level;
}
#endif

// The byte loop of the EUC -> Shift-JIS conversion from p, a unit start.
void EucToSjisBytes(unsigned char *p, unsigned char *end) {
  unsigned char *const last = end - 1;  // a unit starting here takes *end
  while (p < last) {
    unsigned b = *p;
    if (b < 0x80) {
      p = SkipAscii(p + 1, last);
      continue;
    }
    if (b < 0xA1) {
      ++p;  // 0x8E included: it has no meaning of its own here
      continue;
    }
    do {
      const unsigned t = p[1];
      p[0] = kEuc.lead[b];
      p[1] = kEuc.trail[(b & 1u) * 256u + t];
      p += 2;
    } while (p < last && (b = *p) >= 0xA1);
  }
  if (p == last && *p >= 0xA1 && !LoneBeforeZero(p, end)) {
    int l = p[0], t = p[1];
    EucToSjis(l, t);
    p[0] = static_cast<unsigned char>(l);
    p[1] = static_cast<unsigned char>(t);
  }
}

// Converts the pair at p in place (Shift-JIS to EUC).
inline void PairSjisToEuc(unsigned char *p) {
  int l = p[0], t = p[1];
  SjisToEuc(l, t);
  p[0] = static_cast<unsigned char>(l);
  p[1] = static_cast<unsigned char>(t);
}

inline bool After(const unsigned char *a, const unsigned char *b) {
  return reinterpret_cast<std::uintptr_t>(a) > reinterpret_cast<std::uintptr_t>(b);
}

// The kana walk exactly as the text grows: every unfolded kana moves the
// rest of the text one byte to the right; once the limit is reached the
// last byte is pushed to the end position instead. Quadratic in the number
// of kana; used when the room would run out.
int KanaWalkShifting(unsigned char *start, unsigned char *end, const unsigned char *limit) {
  unsigned char *p = start;
  unsigned char *e = end;
  while (p < e) {
    const unsigned b = *p;
    if (IsSjisLead(b)) {
      if (LoneBeforeZero(p, e)) break;
      PairSjisToEuc(p);
      p += 2;
    } else if (b >= 0xF0) {
      p[0] = '?';
      if (LoneBeforeZero(p, e)) break;
      p[1] = '?';
      p += 2;
    } else if (IsHalfWidthKana(b)) {
      int k = b, n = p[1];
      if (Conv_HalfKana_To_EUC_Char(&k, &n) != 0) {
        if (After(limit, e)) {
          std::memmove(p + 2, p + 1, static_cast<std::size_t>(e - p));
          ++e;
        } else {
          // No room, and the kana would have to overwrite the terminator.
          if (LoneBeforeZero(p, e)) break;
          std::memmove(p + 2, p + 1, static_cast<std::size_t>(e - p - 1));
        }
      }
      p[0] = static_cast<unsigned char>(k);
      p[1] = static_cast<unsigned char>(n);
      p += 2;
    } else {
      ++p;
    }
  }
  return static_cast<int>(e - start);
}

// How many bytes the text grows by when there is room for all of it: one
// for every kana that takes no sound mark.
std::size_t KanaGrowth(const unsigned char *s, std::size_t n) {
  std::size_t growth = 0, h = 0;
  while (h < n) {
    const unsigned b = s[h];
    if (b < 0xA1 && !IsSjisLead(b)) {
      ++h;
    } else if (IsSjisLead(b)) {
      h += (h + 1 == n && s[n] == 0) ? 1 : 2;
    } else if (b >= 0xF0) {
      h += 2;
    } else {
      int k = b, next = s[h + 1];
      if (Conv_HalfKana_To_EUC_Char(&k, &next) == 0) {
        h += 2;
      } else {
        ++growth;
        ++h;
      }
    }
  }
  return growth;
}

// The same walk in one pass when the text can grow by `growth` bytes: the
// text and the byte at the end position are first moved right by that
// much, then converted from there into place, the writer never passing the
// reader.
int KanaWalkRoomy(unsigned char *start, unsigned char *end, std::size_t growth) {
  const auto n = static_cast<std::size_t>(end - start);
  if (growth != 0) std::memmove(start + growth, start, n + 1);
  const unsigned char *r = start + growth;
  const unsigned char *const rend = start + growth + n;
  unsigned char *w = start;
  while (r < rend) {
    const unsigned b = *r;
    if (b < 0x81) {
      *w++ = *r++;
    } else if (IsSjisLead(b)) {
      if (LoneBeforeZero(r, rend)) {
        *w = *r;
        break;
      }
      int l = r[0], t = r[1];
      SjisToEuc(l, t);
      w[0] = static_cast<unsigned char>(l);
      w[1] = static_cast<unsigned char>(t);
      r += 2;
      w += 2;
    } else if (b >= 0xF0) {
      w[0] = '?';
      if (LoneBeforeZero(r, rend)) break;
      w[1] = '?';
      r += 2;
      w += 2;
    } else if (IsHalfWidthKana(b)) {
      int k = r[0], next = r[1];
      r += Conv_HalfKana_To_EUC_Char(&k, &next) == 0 ? 2 : 1;
      w[0] = static_cast<unsigned char>(k);
      w[1] = static_cast<unsigned char>(next);
      w += 2;
    } else {
      *w++ = *r++;
    }
  }
  return static_cast<int>(n + growth);
}

#if defined(QZ_JA_X86)
// The constants of the Shift-JIS -> EUC vector steps, made once per call as
// EucConsts32 are.
struct SjisConsts32 {
  __m256i c81, c1E, cE0, c1F, c40, c5E, c9F, c5D, c7E, c60, cA0, cF0, c80, question;
};
QZ_AVX2 inline SjisConsts32 MakeSjisConsts32() {
  SjisConsts32 k{_mm256_set1_epi8(static_cast<char>(0x81)), _mm256_set1_epi8(0x1E),
                 _mm256_set1_epi8(static_cast<char>(0xE0)), _mm256_set1_epi8(0x1F),
                 _mm256_set1_epi8(0x40),                    _mm256_set1_epi8(0x5E),
                 _mm256_set1_epi8(static_cast<char>(0x9F)), _mm256_set1_epi8(0x5D),
                 _mm256_set1_epi8(0x7E),                    _mm256_set1_epi8(0x60),
                 _mm256_set1_epi8(static_cast<char>(0xA0)), _mm256_set1_epi8(static_cast<char>(0xF0)),
                 _mm256_set1_epi8(static_cast<char>(0x80)), _mm256_set1_epi8('?')};
  __asm__("" : "+x"(k.c81), "+x"(k.c1E), "+x"(k.cE0), "+x"(k.c1F), "+x"(k.c40), "+x"(k.c5E), "+x"(k.c9F));
  __asm__("" : "+x"(k.c5D), "+x"(k.c7E), "+x"(k.c60), "+x"(k.cA0), "+x"(k.cF0), "+x"(k.c80), "+x"(k.question));
  return k;
}

// Bytes of v from lo to lo + span (unsigned).
QZ_AVX2 inline __m256i InRange32(__m256i v, __m256i lo, __m256i span) {
  const __m256i u = _mm256_sub_epi8(v, lo);
  return _mm256_cmpeq_epi8(_mm256_min_epu8(u, span), u);
}

// Bit i set when byte i begins a pair at the start of a unit: 0x81..0x9F,
// 0xE0..0xFF.
QZ_AVX2 inline std::uint32_t SjisFirstsMask32(const SjisConsts32 &k, __m256i v) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_or_si256(InRange32(v, k.c81, k.c1E), InRange32(v, k.cE0, k.c1F))));
}

// SjisToEuc on 32 bytes of a block whose pair starts are known. lead marks
// the pair starts, before holds at each second byte of a pair the pair's
// first byte (zero elsewhere) and after the byte that follows each byte:
//   second byte b: b - 0x1F in 0x40..0x7E, b - 0x20 in 0x80..0x9E (the odd
//     row), b - 0x7E in 0x9F..0xFC, b itself otherwise;
//   first byte s: 2s - 0xE0 up to 0x9F, 2s - 0x160 (0x60 in a byte) from
//     0xE0 on, one less when the second byte is in the odd row;
//   both with bit 0x80 set, except that a pair whose first byte is 0xF0 or
//   above becomes "??"; every other byte is kept.
QZ_AVX2 inline __m256i SjisToEucBytes32(const SjisConsts32 &k, __m256i v, __m256i after, __m256i lead,
                                        __m256i before) {
  const __m256i from80 = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
  const __m256i delta =
      _mm256_or_si256(_mm256_and_si256(InRange32(v, k.c40, k.c5E), _mm256_sub_epi8(k.c1F, from80)),
                      _mm256_and_si256(InRange32(v, k.c9F, k.c5D), k.c7E));
  const __m256i t = _mm256_or_si256(_mm256_sub_epi8(v, delta), k.c80);
  const __m256i base = _mm256_blendv_epi8(k.c60, k.cE0, _mm256_cmpgt_epi8(k.cA0, v));
  const __m256i l = _mm256_or_si256(
      _mm256_add_epi8(_mm256_sub_epi8(_mm256_add_epi8(v, v), base), InRange32(after, k.c40, k.c5E)), k.c80);
  const __m256i unit = _mm256_or_si256(_mm256_and_si256(lead, v), before);
  const __m256i bad = _mm256_cmpeq_epi8(_mm256_max_epu8(unit, k.cF0), unit);
  return _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_blendv_epi8(v, t, before), l, lead), k.question, bad);
}

// Converts 64-byte blocks from p while more than 64 bytes are left, so that
// a pair begun in a block's last byte ends before the end position and the
// byte after each block can be read. Returns the position where the byte
// loop goes on, at the start of a unit.
QZ_AVX2 QZ_VECTOR_ENTRY unsigned char *SjisToEucBlocksAvx2(unsigned char *p, const unsigned char *end) {
  std::uint64_t carry = 0;
  __m256i prev_firsts = _mm256_setzero_si256();
  const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
  const __m256i spread0 = _mm256_setr_epi64x(0, 0x0101010101010101ll, 0x0202020202020202ll, 0x0303030303030303ll);
  const __m256i spread1 = _mm256_add_epi8(spread0, _mm256_set1_epi8(4));
  const SjisConsts32 k = MakeSjisConsts32();
  while (end - p > 64) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    const std::uint64_t firsts_mask =
        SjisFirstsMask32(k, v0) | static_cast<std::uint64_t>(SjisFirstsMask32(k, v1)) << 32;
    const std::uint64_t leads = PairStarts(firsts_mask, carry);
    if ((leads | carry) == 0) {
      prev_firsts = _mm256_setzero_si256();
      p += 64;
      continue;
    }
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 33));
    const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(leads));
    const __m256i lead0 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread0), bit), bit);
    const __m256i lead1 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread1), bit), bit);
    const __m256i firsts0 = _mm256_and_si256(lead0, v0);
    const __m256i firsts1 = _mm256_and_si256(lead1, v1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p),
                        SjisToEucBytes32(k, v0, a0, lead0, ByteBefore32(firsts0, prev_firsts)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + 32),
                        SjisToEucBytes32(k, v1, a1, lead1, ByteBefore32(firsts1, firsts0)));
    prev_firsts = firsts1;
    carry = leads >> 63;
    p += 64;
  }
  if (carry != 0) {
    const unsigned lead = static_cast<unsigned>(_mm256_extract_epi8(prev_firsts, 31)) & 0xFFu;
    *p = lead >= 0xF0 ? static_cast<unsigned char>('?') : kSjis.trail[*p];
    ++p;
  }
  return p;
}
#endif

// The byte loop of the Shift-JIS -> EUC conversion from p, a unit start.
void SjisToEucBytes(unsigned char *p, unsigned char *end) {
  unsigned char *const last = end - 1;  // a unit starting here takes *end
  while (p < last) {
    const unsigned b = *p;
    if (b < 0x80) {
      p = SkipAscii(p + 1, last);
      continue;
    }
    const std::uint8_t cls = kSjisClass[b];
    if (cls == kPair) {
      // A run of pairs in one loop.
      unsigned lead = b;
      do {
        const unsigned t = p[1];
        p[1] = kSjis.trail[t];
        p[0] = kSjis.lead[kSjis.odd_row[t] * 256u + lead];
        p += 2;
      } while (p < last && kSjisClass[lead = *p] == kPair);
    } else if (cls == kBad) {
      p[0] = '?';
      p[1] = '?';
      p += 2;
    } else {
      ++p;  // 0x80, 0xA0..0xDF: half-width kana stay single bytes
    }
  }
  if (p == last) {
    const unsigned b = *p;
    if (kSjisClass[b] == kPair) {
      if (!LoneBeforeZero(p, end)) PairSjisToEuc(p);
    } else if (kSjisClass[b] == kBad) {
      p[0] = '?';
      if (!LoneBeforeZero(p, end)) p[1] = '?';
    }
  }
}

}  // namespace

int Conv_HalfKana_To_EUC_Char(int *kana, int *next) {
  const int k = *kana, n = *next;
  if (!IsHalfWidthKana(k)) return -1;
  const bool takes_voiced = k == 0xB3 || (k >= 0xB6 && k <= 0xC4) || (k >= 0xCA && k <= 0xCE);
  const bool takes_semivoiced = k >= 0xCA && k <= 0xCE;
  const bool voiced = n == 0xDE && takes_voiced;
  const bool semivoiced = !voiced && n == 0xDF && takes_semivoiced;
  int s1 = HalfKanaTable[k - 0xA1][0];
  int s2 = HalfKanaTable[k - 0xA1][1];
  if (voiced) {
    if ((s2 >= 0x4A && s2 <= 0x67) || (s2 >= 0x6E && s2 <= 0x7A))
      s2 += 1;
    else if (s1 == 0x83 && s2 == 0x45)
      s2 = 0x94;  // ウ -> ヴ
  } else if (semivoiced) {
    if (s2 >= 0x6E && s2 <= 0x7A) s2 += 2;
  }
  SjisToEuc(s1, s2);
  *kana = s1;
  *next = s2;
  return voiced || semivoiced ? 0 : 1;
}

}  // namespace qz

using namespace qz;

extern "C" {

void Conv_ShiftJIS_To_EUC_Char(int *lead, int *trail) { SjisToEuc(*lead, *trail); }

void Conv_EUC_To_ShiftJIS_Char(int *lead, int *trail) { EucToSjis(*lead, *trail); }

void Conv_ShiftJIS_To_EUC_Str(unsigned char *start, unsigned char *end) {
  if (end <= start) return;
#if defined(QZ_JA_X86)
  if (CpuVectors() >= 2) {
    SjisToEucBytes(SjisToEucBlocksAvx2(start, end), end);
    return;
  }
#endif
  SjisToEucBytes(start, end);
}

void Conv_EUC_To_ShiftJIS_Str(unsigned char *start, unsigned char *end) {
  if (end <= start) return;
#if defined(QZ_JA_X86)
  const int vectors = CpuVectors();
  if (vectors >= 2) {
    EucToSjisBytes(EucToSjisBlocksAvx2(start, end), end);
    return;
  }
  if (vectors == 1) {
    EucToSjisBytes(EucToSjisBlocksSse2(start, end), end);
    return;
  }
#endif
  EucToSjisBytes(start, end);
}

int Conv_ShiftJIS_To_EUC_Str2(unsigned char *start, unsigned char *end, unsigned char *limit) {
  if (!After(end, start)) return static_cast<int>(end - start);
  const auto n = static_cast<std::size_t>(end - start);
  const std::size_t room = After(limit, end) ? static_cast<std::size_t>(limit - end) : 0;
  const std::size_t growth = KanaGrowth(start, n);
  if (growth <= room) return KanaWalkRoomy(start, end, growth);
  return KanaWalkShifting(start, end, limit);
}

}  // extern "C"

namespace qz {

bool EucToShiftJisStrUsing(StrLoop loop, unsigned char *start, unsigned char *end) {
  switch (loop) {
    case StrLoop::kBytes:
      if (end > start) EucToSjisBytes(start, end);
      return true;
    case StrLoop::kSse2:
#if defined(QZ_JA_X86)
      if (CpuVectors() < 1) return false;
      if (end > start) EucToSjisBytes(EucToSjisBlocksSse2(start, end), end);
      return true;
#else
      return false;
#endif
    case StrLoop::kAvx2:
#if defined(QZ_JA_X86)
      if (CpuVectors() < 2) return false;
      if (end > start) EucToSjisBytes(EucToSjisBlocksAvx2(start, end), end);
      return true;
#else
      return false;
#endif
  }
  return false;
}

bool ShiftJisToEucStrUsing(StrLoop loop, unsigned char *start, unsigned char *end) {
  switch (loop) {
    case StrLoop::kBytes:
      if (end > start) SjisToEucBytes(start, end);
      return true;
    case StrLoop::kSse2:
      return false;
    case StrLoop::kAvx2:
#if defined(QZ_JA_X86)
      if (CpuVectors() < 2) return false;
      if (end > start) SjisToEucBytes(SjisToEucBlocksAvx2(start, end), end);
      return true;
#else
      return false;
#endif
  }
  return false;
}

}  // namespace qz
