// The in-place output writer shared by the two GB/Big5 string
// conversions. Each conversion writes exactly as many bytes as it reads,
// so the two bytes the writer last overwrote are the source bytes just
// before the character being converted.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/codespace.h"
#include "core/cpu_vectors.h"

namespace qz {

// The writer one byte at a time: moves the history on by the byte at the
// cursor, writes the low 8 bits of byte there and advances the cursor.
// Conv_WalkInPlace below gives what a conversion written with it gives,
// without a store for a byte that stays and with the history in locals;
// the tests hold the walk to it. Each conversion keeps its own writer, so
// conversions on two threads never write into each other's text.
struct InPlaceWriter {
  unsigned char *cursor;
  unsigned char history[2];  // older, then newer
};
inline void Conv_PutByte(InPlaceWriter &writer, int byte) {
  writer.history[0] = writer.history[1];
  writer.history[1] = *writer.cursor;
  *writer.cursor = static_cast<unsigned char>(byte & 0xFF);
  ++writer.cursor;
}

// The writer's walk over [start, end) done in place with the cursor and
// history in locals: every output byte goes where its source byte was, so
// a byte written unchanged needs no store and the history is the source
// bytes before the cursor. Bytes below 0xA1 stay as they are (runs below
// 0x80 are passed eight at a time); a pair (lead, trail) is replaced by
// the code pair_code(p, end, lead, trail, older, newer) gives. A lead byte in
// the last position takes the byte at end as its trail, unless that is
// the terminating zero: then the lone lead stays.
#ifdef QZ_X86
// The same walk 64 bytes a turn from p while 65 bytes are left before end
// (a lead in the last place takes the byte after the block), with the
// history in *older and *newer; returns where it stopped. The bytes of
// 0xA1 and above are found sixteen at a time, the leads that start a
// character among them by SplitLeads, and only those are visited. A
// character's output is fast(lead | trail << 8), its two bytes as a
// little-endian word, or where that is 0 what pair_code gives; the
// history handed to pair_code is taken from a copy of the block's source
// bytes, since the characters before it are already written.

// The bytes of 0xA1 and above among the 64 at block, as a mask, split into
// the leads that start a character and their trails.
QZ_TARGET_SSE2 inline LeadsAndTrails Conv_BlockLeads(const unsigned char *block) {
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i below_a1 = _mm_set1_epi8(0x20);  // 0xA0 as a signed number less 0x80
  std::uint64_t leads = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * k));
    const __m128i lead = _mm_cmpgt_epi8(_mm_xor_si128(v, flip), below_a1);
    leads |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lead))) << (16 * k);
  }
  return SplitLeads(leads);
}

template <typename Fast, typename PairCode>
QZ_TARGET_SSE2 unsigned char *Conv_WalkBlocks(unsigned char *p, unsigned char *end, unsigned char *older,
                                              unsigned char *newer, Fast fast, PairCode pair_code) {
  while (end - p >= 65) {
    unsigned char source[2 + 65];  // from two bytes before p
    source[0] = *older;
    source[1] = *newer;
    std::memcpy(source + 2, p, 65);
    const LeadsAndTrails split = Conv_BlockLeads(source + 2);
    for (std::uint64_t m = split.starting_leads; m != 0; m &= m - 1) {
      const auto j = static_cast<unsigned>(std::countr_zero(m));
      const unsigned char b = source[2 + j], t = source[3 + j];
      std::uint16_t out = fast(static_cast<unsigned>(b | t << 8));
      if (out == 0) {
        const std::uint16_t code = pair_code(p + j, end, b, t, source[j], source[j + 1]);
        out = static_cast<std::uint16_t>(code >> 8 | (code & 0xFF) << 8);
      }
      Store16LE(p + j, out);
    }
    const std::size_t step = 64 + static_cast<std::size_t>(split.starting_leads >> 63);
    *older = source[step];
    *newer = source[step + 1];
    p += step;
  }
  return p;
}

// The same walk for a conversion whose fast word decides nearly every
// character: the characters fast leaves at 0 are done in a second pass
// over the block, so that they cost no branch in the first. Their code is
// slow(lead, trail, older, newer, next), next being the two bytes after
// the trail (first << 8 | second), which always lie before end here. The
// first pass reads the text itself (a character's bytes are read before
// they are written, and no earlier character of the block wrote them);
// the second reads a copy of the block's source bytes, stored from the
// registers that found the leads. Runs while 68 bytes are left.
template <typename Fast, typename Slow>
QZ_TARGET_SSE2 unsigned char *Conv_WalkBlocksDeferred(unsigned char *p, unsigned char *end,
                                                      unsigned char *older, unsigned char *newer,
                                                      Fast fast, Slow slow) {
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i below_a1 = _mm_set1_epi8(0x20);  // 0xA0 as a signed number less 0x80
  alignas(16) unsigned char source[16 + 64 + 16];  // the block from 16, the two bytes before it at 14
  while (end - p >= 68) {
    source[14] = *older;
    source[15] = *newer;
    std::uint64_t leads = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
      _mm_store_si128(reinterpret_cast<__m128i *>(source + 16 + 16 * k), v);
      const __m128i lead = _mm_cmpgt_epi8(_mm_xor_si128(v, flip), below_a1);
      leads |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lead))) << (16 * k);
    }
    std::memcpy(source + 80, p + 64, 4);
    const LeadsAndTrails split = SplitLeads(leads);
    std::uint64_t later = 0;
    for (std::uint64_t m = split.starting_leads; m != 0; m &= m - 1) {
      const auto j = static_cast<unsigned>(std::countr_zero(m));
      const std::uint16_t out = fast(Load16LE(p + j));
      Store16LE(p + j, out);
      later |= static_cast<std::uint64_t>(out == 0) << j;
    }
    for (; later != 0; later &= later - 1) {
      const auto j = static_cast<unsigned>(std::countr_zero(later));
      const unsigned char *c = source + 16 + j;
      const std::uint16_t code = slow(c[0], c[1], c[-2], c[-1], static_cast<unsigned>(c[2] << 8 | c[3]));
      Store16LE(p + j, static_cast<std::uint16_t>(code >> 8 | (code & 0xFF) << 8));
    }
    const std::size_t step = 64 + static_cast<std::size_t>(split.starting_leads >> 63);
    *older = source[14 + step];
    *newer = source[15 + step];
    p += step;
  }
  return p;
}
#endif

template <typename PairCode>
void Conv_WalkInPlace(unsigned char *start, unsigned char *end, PairCode pair_code) {
  unsigned char *p = start;
  unsigned char older = 0, newer = 0;
#ifdef QZ_X86
  if (end - start >= 65 && CpuVectorLevel() >= 1)
    p = Conv_WalkBlocks(p, end, &older, &newer, [](unsigned) { return std::uint16_t{0}; }, pair_code);
#endif
  while (p < end) {
    unsigned char b = *p;
    if (b < 0xA1) {
      unsigned char *q = p;
      while (end - q >= 8 && !HasHighByte8(q)) q += 8;
      if (q != p) {
        p = q;
        older = p[-2];
        newer = p[-1];
        continue;
      }
      older = newer;
      newer = b;
      ++p;
      continue;
    }
    if (p + 1 == end && *end == 0) break;
    unsigned char t = p[1];
    std::uint16_t code = pair_code(p, end, b, t, older, newer);
    p[0] = static_cast<unsigned char>(code >> 8);
    p[1] = static_cast<unsigned char>(code & 0xFF);
    older = b;
    newer = t;
    p += 2;
  }
}

}  // namespace qz
