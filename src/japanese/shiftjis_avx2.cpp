// The kernels on 32-byte AVX2 vectors: EUC -> Shift-JIS (the steps are
// described in shiftjis.h) and Shift-JIS -> EUC.
#include "japanese/shiftjis.h"

#if defined(QZ_JA_X86)

#include <immintrin.h>

#include <cstdint>

namespace qz {

namespace {

// The 32 bytes before each byte of cur: prev's last byte, then cur's.
QZ_AVX2 inline __m256i ByteBefore32(__m256i cur, __m256i prev) {
  return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 15);
}

// The byte masks of the pair starts of a 64-byte block: byte i of lead0
// and lead1 is 0xFF when bit i of leads is set. The constants are made once
// per call.
struct LeadExpander {
  __m256i bit, spread0, spread1;
};
QZ_AVX2 inline LeadExpander MakeLeadExpander() {
  const __m256i spread0 = _mm256_setr_epi64x(0, 0x0101010101010101ll, 0x0202020202020202ll, 0x0303030303030303ll);
  return {_mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull)), spread0,
          _mm256_add_epi8(spread0, _mm256_set1_epi8(4))};
}
QZ_AVX2 inline void ExpandLeads(const LeadExpander &x, std::uint64_t leads, __m256i &lead0, __m256i &lead1) {
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(leads));
  lead0 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, x.spread0), x.bit), x.bit);
  lead1 = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, x.spread1), x.bit), x.bit);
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

// The steps of shiftjis.h on 32 bytes; the blends look at bit 7 only, and
// shifting 16-bit lanes left by 7 brings each byte's bit 0 there.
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

}  // namespace

// EucToSjisBlocksSse2 with 32-byte vectors.
QZ_AVX2 QZ_VECTOR_ENTRY unsigned char *EucToSjisBlocksAvx2(unsigned char *p, const unsigned char *end) {
  std::uint64_t carry = 0;
  __m256i prev_firsts = _mm256_setzero_si256();
  const LeadExpander x = MakeLeadExpander();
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
    __m256i lead0, lead1;
    ExpandLeads(x, leads, lead0, lead1);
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

// Converts 64-byte blocks from p while more than 64 bytes are left, so that
// a pair begun in a block's last byte ends before the end position and the
// byte after each block can be read. Returns the position where the byte
// loop goes on, at the start of a unit.
QZ_AVX2 QZ_VECTOR_ENTRY unsigned char *SjisToEucBlocksAvx2(unsigned char *p, const unsigned char *end) {
  std::uint64_t carry = 0;
  __m256i prev_firsts = _mm256_setzero_si256();
  const LeadExpander x = MakeLeadExpander();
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
    __m256i lead0, lead1;
    ExpandLeads(x, leads, lead0, lead1);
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

}  // namespace qz

#endif  // QZ_JA_X86
