// The EUC -> Shift-JIS kernel on 16-byte SSE2 vectors (the steps are
// described in shiftjis.h).
#include "japanese/shiftjis.h"

#if defined(QZ_JA_X86)

#include <immintrin.h>

#include <array>
#include <cstdint>

namespace qz {

namespace {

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

}  // namespace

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

}  // namespace qz

#endif  // QZ_JA_X86
