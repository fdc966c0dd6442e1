// UTF-16 units to the bytes of a double-byte coding eight units a turn,
// with AVX2 (chosen at run time, core/cpu_vectors.h): the pieces that
// Unicode2DBCS (unicode/from_unicode.cpp) and the conversion API's
// encoders (convert/double_byte.cpp, convert/seven_bit_encode.h) share.
// Every unit is looked up, its one or two bytes packed beside the others'
// with one shuffle, and the eight to sixteen bytes stored at once, so that
// text which switches between ASCII and double-byte characters every few
// units costs no mispredicted branch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/codespace.h"
#include "core/cpu_vectors.h"

#ifdef QZ_X86

namespace qz {

// Byte shuffles that pack eight 16-bit lanes: for a mask m whose bit k says
// that lane k stands for two bytes, order[m] takes lane k's low byte (and
// its high byte when it stands for two) after the bytes of the lanes
// before it; with high_first the two bytes of such a lane come high byte
// first. The packed length is 8 + popcount(m).
struct PackShuffles {
  alignas(16) unsigned char order[256][16];
};

constexpr PackShuffles MakePackShuffles(bool high_first) {
  PackShuffles s{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned at = 0;
    for (unsigned k = 0; k < 8; ++k) {
      const bool two = (m >> k & 1) != 0;
      if (two && high_first) {
        s.order[m][at++] = static_cast<unsigned char>(2 * k + 1);
        s.order[m][at++] = static_cast<unsigned char>(2 * k);
      } else {
        s.order[m][at++] = static_cast<unsigned char>(2 * k);
        if (two) s.order[m][at++] = static_cast<unsigned char>(2 * k + 1);
      }
    }
    while (at < 16) s.order[m][at++] = 0x80;  // zero
  }
  return s;
}
inline constexpr PackShuffles kPackLowFirst = MakePackShuffles(false);
inline constexpr PackShuffles kPackHighFirst = MakePackShuffles(true);

// The 16-bit entries table[u] of the eight little-endian units at units
// (table holds 65536 little-endian entries): eight loads and an insert
// for each, which measured four times as fast as a gather here and a
// third faster than joining the entries in general registers first.
QZ_AVX2_HELPER inline __m128i LookUp8(const unsigned char *table, const unsigned char *units) {
  // (The index widened without a sign, so that it is an address scale.)
  auto at = [table, units](int k) {
    return static_cast<short>(Load16LE(table + 2 * std::size_t{Load16LE(units + 2 * k)}));
  };
  __m128i e = _mm_cvtsi32_si128(static_cast<std::uint16_t>(at(0)));
  e = _mm_insert_epi16(e, at(1), 1);
  e = _mm_insert_epi16(e, at(2), 2);
  e = _mm_insert_epi16(e, at(3), 3);
  e = _mm_insert_epi16(e, at(4), 4);
  e = _mm_insert_epi16(e, at(5), 5);
  e = _mm_insert_epi16(e, at(6), 6);
  e = _mm_insert_epi16(e, at(7), 7);
  return e;
}

// The table values of the eight little-endian units at units: eight loads
// and inserts, the table indexed as 16-bit entries so that each unit costs
// two instructions (a load of the unit, an insert from the table).
QZ_AVX2_HELPER inline __m128i LookUpUnits8(const std::uint16_t *table, const unsigned char *units) {
  __m128i e = _mm_cvtsi32_si128(table[Load16LE(units)]);
  e = _mm_insert_epi16(e, table[Load16LE(units + 2)], 1);
  e = _mm_insert_epi16(e, table[Load16LE(units + 4)], 2);
  e = _mm_insert_epi16(e, table[Load16LE(units + 6)], 3);
  e = _mm_insert_epi16(e, table[Load16LE(units + 8)], 4);
  e = _mm_insert_epi16(e, table[Load16LE(units + 10)], 5);
  e = _mm_insert_epi16(e, table[Load16LE(units + 12)], 6);
  e = _mm_insert_epi16(e, table[Load16LE(units + 14)], 7);
  return e;
}

// The lanes of x (16-bit) that are not below 0x100, as bits 0..7.
QZ_AVX2_HELPER inline unsigned WideLanes(__m128i x) {
  const __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(x, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                         _mm_setzero_si128());
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(narrow, narrow))) & 0xFF;
}

// Packs the eight lanes of e whose wide lanes are m (WideLanes) with the
// shuffles s.
QZ_AVX2_HELPER inline __m128i PackLanes(__m128i e, unsigned m, const PackShuffles &s) {
  return _mm_shuffle_epi8(e, _mm_load_si128(reinterpret_cast<const __m128i *>(s.order[m])));
}

// Blocks of 8 to 16 packed bytes written one behind the other without a
// byte past the last: each block goes out whole (16 bytes) only when the
// next is known, whose at least eight bytes cover what the whole store
// put past its end; Finish writes the last one byte for byte.
struct PendingBlock {
  __m128i bytes;
  unsigned char *at;
  unsigned length;
};
QZ_AVX2_HELPER inline void FinishBlock(const PendingBlock &b) {
  alignas(16) unsigned char whole[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(whole), b.bytes);
  std::memcpy(b.at, whole, b.length);
}

}  // namespace qz

#endif
