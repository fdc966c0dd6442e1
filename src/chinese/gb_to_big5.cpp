// GB 2312 to Big5 with a choice among candidates by the neighbouring
// characters.
//
// A main-table word above 0xFF is the Big5 code; 0xFF or below is the
// number of a candidate entry, whose form and choice are described in
// b2g_choice.h.
#include "chinese/gb_to_big5.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "chinese/b2g_writer.h"
#include "qzdbcs32.h"

namespace qz {

namespace {

unsigned char PrevCharLead = 0, PrevCharTrail = 0, NextCharLead = 0, NextCharTrail = 0;

// The Big5 code of a GB character in range, with its neighbours.
std::uint16_t LookUp(int lead, int trail, unsigned prev, unsigned next) {
  std::uint16_t v = Load16LE(GBToBig5Block + 2 * G2BMainWord(lead, trail));
  return v >= 0x100 ? v : Conv_ChooseCandidate(GBToBig5Block, v, prev, next);
}

// The Big5 code of the text character b t at p: the next character is the
// two bytes after it when both lie before end.
std::uint16_t TextCharacter(unsigned char *p, unsigned char *end, unsigned b, unsigned t,
                            unsigned char older, unsigned char newer) {
  if (!InG2BMainTable(static_cast<int>(b), static_cast<int>(t))) return BIG5_SUBSTITUTE;
  unsigned next = end - (p + 2) >= 2 ? static_cast<unsigned>(p[2] << 8 | p[3]) : 0;
  return LookUp(static_cast<int>(b), static_cast<int>(t), static_cast<unsigned>(older << 8 | newer),
                next);
}

// The stored conversion of the text character w (lead | trail << 8, the
// lead 0xA1 or above) from the index's codes, 0 where it has candidates.
inline std::uint16_t StoredCode(const std::uint16_t *codes, unsigned w) {
  const int lead = static_cast<int>(w & 0xFF), trail = static_cast<int>(w >> 8);
  const std::uint16_t code = codes[InG2BMainTable(lead, trail) ? G2BMainWord(lead, trail) : G2B_MAIN_WORDS];
  return (code & 0xFF) != 0 ? code : 0;
}

#ifdef QZ_X86
// The walk 64 bytes a turn with AVX2. The main-table word of every pair
// of the block is worked out at once, 32 positions a vector (lead * 94 +
// trail by one multiply-add of byte pairs, the words of odd positions
// from the block one byte on), so that each character left to visit
// costs a load of its word, a load of its code and a store; the
// characters with candidates, found by the first byte 0 of their code
// (whose second is their entry), take a second pass over the block's
// source bytes, kept in a copy.

// The main-table word of each of the 16 (lead, trail) byte pairs in v,
// G2B_MAIN_WORDS where the pair lies outside the table.
QZ_AVX2_HELPER inline __m256i G2BWordsOfPairs(__m256i v) {
  const __m256i weights = _mm256_set1_epi16(0x0100 | EUC_CELLS);  // lead * 94 + trail
  const __m256i origin = _mm256_set1_epi16(static_cast<short>(G2BMainWord(0, 0)));
  const __m256i first = _mm256_set1_epi8(static_cast<char>(0xA1));
  const __m256i span = _mm256_set1_epi16(static_cast<short>((0xFE - 0xA1) << 8 | (0xFA - 0xA1)));
  const __m256i d = _mm256_sub_epi8(v, first);
  const __m256i inside =
      _mm256_cmpeq_epi16(_mm256_cmpeq_epi8(_mm256_min_epu8(d, span), d), _mm256_set1_epi8(-1));
  const __m256i word = _mm256_add_epi16(_mm256_maddubs_epi16(v, weights), origin);
  return _mm256_blendv_epi8(_mm256_set1_epi16(G2B_MAIN_WORDS), word, inside);
}

// The source bytes of a block: the 64 from its start in two halves, the
// same one byte on (the 65 bytes from 1), and the four after the block.
struct G2BSource {
  __m256i low, high, low_on, high_on;
  std::uint32_t after;  // bytes 64..67, as they lie in memory
};

QZ_AVX2_HELPER inline G2BSource G2BLoadSource(const unsigned char *p) {
  std::uint32_t after;
  std::memcpy(&after, p + 64, 4);
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1)),
          _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 33)), after};
}

// The two source bytes before a block.
struct G2BHistory {
  unsigned char older, newer;
};

// Converts the characters of the block at p whose source is s: those that
// start at the positions of keep (a lead at 63 takes the byte after the
// block), with h the two source bytes before it; a candidate's next
// character is read only where it lies before avail bytes from p. Moves h
// on by the block and returns the bytes that start a character (bit 63:
// the block's step is 65). With kHalves 1 only the first 32 positions
// are looked at (the rest of s is zeros).
template <int kHalves>
QZ_AVX2_BMI_HELPER inline std::uint64_t G2BBlockAvx2(unsigned char *p, const G2BSource &s, G2BHistory *h,
                                                     std::uint64_t keep, std::size_t avail,
                                                     const B2GIndex *index) {
  constexpr int at = 32;  // the block in the copy; the history at 30 and 31, bytes 64..67 from 96
  alignas(32) unsigned char source[at + 64 + 32];
  alignas(32) std::uint16_t words[64];
  source[at - 2] = h->older;
  source[at - 1] = h->newer;
  _mm256_store_si256(reinterpret_cast<__m256i *>(source + at), s.low);
  _mm256_store_si256(reinterpret_cast<__m256i *>(source + at + 32), s.high);
  std::memcpy(source + at + 64, &s.after, 4);

  const __m256i first = _mm256_set1_epi8(static_cast<char>(0xA1));
  const auto leads_low = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(s.low, first), s.low)));
  const auto leads_high = static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(s.high, first), s.high)));
  const LeadsAndTrails split = SplitLeads(leads_low | static_cast<std::uint64_t>(leads_high) << 32);
  const __m256i halves[2][2] = {{s.low, s.low_on}, {s.high, s.high_on}};
  for (int half = 0; half < kHalves; ++half) {
    const __m256i even = G2BWordsOfPairs(halves[half][0]), odd = G2BWordsOfPairs(halves[half][1]);
    const __m256i low = _mm256_unpacklo_epi16(even, odd), high = _mm256_unpackhi_epi16(even, odd);
    _mm256_store_si256(reinterpret_cast<__m256i *>(words + 32 * half),
                       _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i *>(words + 32 * half + 16),
                       _mm256_permute2x128_si256(low, high, 0x31));
  }

  const std::uint16_t *codes = index->codes;
  std::uint64_t later = 0;
  for (std::uint64_t m = split.starting_leads & keep; m != 0; m &= m - 1) {
    const auto j = static_cast<unsigned>(std::countr_zero(m));
    const std::uint16_t out = codes[words[j]];
    Store16LE(p + j, out);
    later |= static_cast<std::uint64_t>((out & 0xFF) == 0) << j;
  }
  for (; later != 0; later &= later - 1) {
    const auto j = static_cast<unsigned>(std::countr_zero(later));
    const unsigned char *c = source + at + j;
    const unsigned next = j + 4 <= avail ? static_cast<unsigned>(c[2] << 8 | c[3]) : 0;
    const std::uint16_t code = Conv_ChooseCandidateWith<Conv_FindB2GRuleAvx2>(
        index, codes[words[j]] >> 8, static_cast<unsigned>(c[-2] << 8 | c[-1]), next);
    Store16LE(p + j, static_cast<std::uint16_t>(code >> 8 | (code & 0xFF) << 8));
  }
  const std::size_t step = 64 + static_cast<std::size_t>(split.starting_leads >> 63);
  h->older = source[at - 2 + step];
  h->newer = source[at - 1 + step];
  return split.starting_leads;
}

// The blocks while 68 bytes are left from p; returns where they stopped.
QZ_TARGET_AVX2_BMI unsigned char *G2BWalkBlocksAvx2(unsigned char *p, unsigned char *end, G2BHistory *h,
                                                    const B2GIndex *index) {
  while (end - p >= 68) {
    const std::uint64_t starts = G2BBlockAvx2<2>(p, G2BLoadSource(p), h, ~std::uint64_t{0},
                                              static_cast<std::size_t>(end - p), index);
    p += 64 + static_cast<std::size_t>(starts >> 63);
  }
  return p;
}

// Byte i + s of a vector for i below 16 - s, zero after: as a shuffle from
// byte s of this.
alignas(32) constexpr unsigned char kShiftDown[32] = {
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
// Each byte its place.
alignas(32) constexpr unsigned char kPlaces[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                   11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                   22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The n bytes at p (8 to 31), zeros after, as a vector. The bytes are
// read with two loads that may overlap, each as wide as the stores a copy
// of n bytes makes (a load across two recent stores waits for them).
QZ_AVX2_HELPER inline __m256i G2BLoadShort(const unsigned char *p, std::size_t n) {
  __m256i v;
  if (n >= 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 16));
    const __m128i rest =
        _mm_shuffle_epi8(tail, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kShiftDown + 32 - n)));
    v = _mm256_inserti128_si256(_mm256_castsi128_si256(head), rest, 1);
  } else {
    std::uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    const __m128i both = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
    const __m128i order = _mm_blend_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(kShiftDown + 16 - n)),
                                          _mm_load_si128(reinterpret_cast<const __m128i *>(kPlaces)), 0x0F);
    v = _mm256_zextsi128_si256(_mm_shuffle_epi8(both, order));
  }
  return v;
}

// The bytes of the 64 in low and high that start a character.
QZ_AVX2_HELPER inline std::uint64_t G2BStartingLeads(__m256i low, __m256i high) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(0xA1));
  const auto leads_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(low, first), low)));
  const auto leads_high =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(high, first), high)));
  return SplitLeads(leads_low | static_cast<std::uint64_t>(leads_high) << 32).starting_leads;
}

// [p, end) of 1 to 67 bytes as one block, zeros behind it: 8 to 31 bytes
// read into registers, others copied to the stack first. The byte at end
// is read only when a lead lies in the last place (up to 64 bytes): it is
// the lead's trail, or a zero that leaves the lead alone. Returns end, or
// past 64 bytes where the block stopped, h moved on.
QZ_TARGET_AVX2_BMI unsigned char *G2BShortAvx2(unsigned char *p, unsigned char *end, G2BHistory *h,
                                               const B2GIndex *index) {
  const auto n = static_cast<std::size_t>(end - p);
  const std::uint64_t last = std::uint64_t{1} << ((n - 1) & 63);
  std::uint64_t keep = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  if (n >= 8 && n < 32) {
    G2BSource s;
    s.low = G2BLoadShort(p, n);
    if ((G2BStartingLeads(s.low, _mm256_setzero_si256()) & last) != 0) {
      const unsigned char trail = *end;
      if (trail == 0) keep &= ~last;
      const __m256i at_end = _mm256_cmpeq_epi8(_mm256_load_si256(reinterpret_cast<const __m256i *>(kPlaces)),
                                               _mm256_set1_epi8(static_cast<char>(n)));
      s.low = _mm256_blendv_epi8(s.low, _mm256_set1_epi8(static_cast<char>(trail)), at_end);
    }
    s.high = _mm256_setzero_si256();
    s.low_on = _mm256_alignr_epi8(_mm256_permute2x128_si256(s.low, s.low, 0x81), s.low, 1);
    s.high_on = _mm256_setzero_si256();
    s.after = 0;
    G2BBlockAvx2<1>(p, s, h, keep, n, index);
    return end;
  }
  alignas(32) unsigned char text[64 + 32] = {};
  std::memcpy(text, p, n);
  if (n <= 64 && (G2BStartingLeads(_mm256_load_si256(reinterpret_cast<const __m256i *>(text)),
                                   _mm256_load_si256(reinterpret_cast<const __m256i *>(text + 32))) &
                  last) != 0) {
    text[n] = *end;
    if (text[n] == 0) keep &= ~last;
  }
  const std::uint64_t starts = G2BBlockAvx2<2>(p, G2BLoadSource(text), h, keep, n, index);
  return n <= 64 ? end : p + 64 + (starts >> 63);
}
#endif

}  // namespace

// The walk with the index (Conv_WalkInPlace walks without it, when the
// index could not be built), with the same result: the history is kept as
// one word (older | newer << 8), runs of bytes below 0x80 are skipped
// eight at a time up to the first byte of 0x80 or above, and only the
// characters with candidates take the full look-up.
void Conv_GBToBig5Indexed(unsigned char *start, unsigned char *end, const B2GIndex *index, int loops) {
  const std::uint16_t *codes = index->codes;
  unsigned char *p = start;
  unsigned hist = 0;
#ifdef QZ_X86
  if (loops >= 2 && CpuHasAvx2Bmi()) {
    // 64 bytes a turn with AVX2 until the last 67, and what is left as one
    // more block (a short call too); at most three bytes after it.
    G2BHistory h{0, 0};
    if (end - p >= 68) p = G2BWalkBlocksAvx2(p, end, &h, index);
    if (p != end) p = G2BShortAvx2(p, end, &h, index);
    if (p == end) return;
    hist = static_cast<unsigned>(h.older | h.newer << 8);
  } else if (end - start >= 68 && loops >= 1 && CpuVectorLevel() >= 1) {
    // 64 bytes a turn with SSE2, until the last 67; the characters with
    // candidates in a second pass over each block.
    unsigned char older = 0, newer = 0;
    p = Conv_WalkBlocksDeferred(
        p, end, &older, &newer, [codes](unsigned w) { return StoredCode(codes, w); },
        [index](unsigned b, unsigned t, unsigned char o, unsigned char n, unsigned next) {
          const int entry = Load16LE(GBToBig5Block + 2 * G2BMainWord(static_cast<int>(b),
                                                                       static_cast<int>(t)));
          return Conv_ChooseCandidateIndexed(index, entry, static_cast<unsigned>(o << 8 | n), next);
        });
    hist = static_cast<unsigned>(older | newer << 8);
  }
#endif
  while (p < end) {
    const unsigned b = *p;
    if (b < 0x80) {
      unsigned char *q = SkipAscii(p + 1, end);
      hist = q - p >= 2 ? Load16LE(q - 2) : (hist >> 8 | static_cast<unsigned>(q[-1]) << 8);
      p = q;
      continue;
    }
    if (b < 0xA1) {
      hist = hist >> 8 | b << 8;
      ++p;
      continue;
    }
    if (end - p < 2) break;
    // Runs of double-byte characters with one form.
    do {
      const std::uint16_t w = Load16LE(p);
      const std::uint16_t out = StoredCode(codes, w);
      if (out != 0) {
        Store16LE(p, out);
      } else {
        const std::uint16_t code =
            TextCharacter(p, end, w & 0xFFu, static_cast<unsigned>(w >> 8),
                          static_cast<unsigned char>(hist & 0xFF), static_cast<unsigned char>(hist >> 8));
        p[0] = static_cast<unsigned char>(code >> 8);
        p[1] = static_cast<unsigned char>(code & 0xFF);
      }
      hist = w;
      p += 2;
    } while (end - p >= 2 && *p >= 0xA1);
  }
  if (p < end && *end != 0) {
    // A lead byte in the last position takes the byte at end as its trail,
    // unless that is the terminating zero: then the lone lead stays.
    const unsigned char b = *p;
    const unsigned char t = *end;
    const std::uint16_t out = StoredCode(codes, static_cast<unsigned>(b | t << 8));
    if (out != 0) {
      Store16LE(p, out);
    } else {
      const std::uint16_t code = TextCharacter(p, end, b, t, static_cast<unsigned char>(hist & 0xFF),
                                               static_cast<unsigned char>(hist >> 8));
      p[0] = static_cast<unsigned char>(code >> 8);
      p[1] = static_cast<unsigned char>(code & 0xFF);
    }
  }
}

}  // namespace qz

using namespace qz;

extern "C" {

void Conv_SetPrevNextChar(int prevLead, int prevTrail, int nextLead, int nextTrail) {
  PrevCharLead = static_cast<unsigned char>(prevLead & 0xFF);
  PrevCharTrail = static_cast<unsigned char>(prevTrail & 0xFF);
  NextCharLead = static_cast<unsigned char>(nextLead & 0xFF);
  NextCharTrail = static_cast<unsigned char>(nextTrail & 0xFF);
}

int Conv_GB_To_Big5_Char(int *lead, int *trail) {
  if (GBToBig5State == TABLE_FAILED) return 0;
  if (GBToBig5State == TABLE_NOT_TRIED) Conv_LoadB2GTable(DBCODE_BIG5);
  std::uint16_t code = BIG5_SUBSTITUTE;
  if (InG2BMainTable(*lead, *trail)) {
    if (GBToBig5State != TABLE_LOADED) return 0;
    code = LookUp(*lead, *trail, static_cast<unsigned>(PrevCharLead << 8 | PrevCharTrail),
                  static_cast<unsigned>(NextCharLead << 8 | NextCharTrail));
  }
  *lead = code >> 8;
  *trail = code & 0xFF;
  Conv_SetPrevNextChar(0, 0, 0, 0);
  return code == BIG5_SUBSTITUTE ? -1 : 1;
}

int Conv_GB_To_Big5_Str(unsigned char *start, unsigned char *end) {
  // The state looked at here first: a short call pays for no call more.
  if (GBToBig5State != TABLE_LOADED && Conv_LoadB2GTable(DBCODE_BIG5) == -1) return -1;
  const B2GIndex *index = GBToBig5Index;
#ifdef QZ_X86
  if (index != nullptr && end - start < 64 && end > start && CpuHasAvx2Bmi()) {
    G2BHistory h{0, 0};
    G2BShortAvx2(start, end, &h, index);
    return 1;
  }
#endif
  if (index != nullptr)
    Conv_GBToBig5Indexed(start, end, index, 2);
  else
    Conv_WalkInPlace(start, end, TextCharacter);
  return 1;
}

}  // extern "C"
