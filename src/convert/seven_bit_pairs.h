// The steps the straight paths of HZ and ISO-2022-JP to UTF-16LE and UTF-8
// share: the plain text between runs, and the characters of a run of 7-bit
// pairs (pairs of a 94-set with bit 7 cleared on both bytes) through the
// pair tables (tables.h). A run's extent is found first (PairSpan,
// core/seven_bit_runs.h), so the lookups test nothing but the tables'
// answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/tables.h"
#include "core/codespace.h"

namespace qz::convert {

// The plain text from in[i] up to the next byte of Stops, as much as
// out[w .. room) holds (a byte each to UTF-8, a unit each to UTF-16LE):
// the step between runs of both codings' straight paths; moves i and w on.
template <class Runs, class Stops, bool kUtf16>
inline void TakePlain(const std::uint8_t *in, std::size_t size, std::uint8_t *out, std::size_t room,
                      std::size_t &i, std::size_t &w) {
  constexpr std::size_t kUnit = kUtf16 ? 2 : 1;
  const std::size_t fit = (room - w) / kUnit;
  const std::size_t n = size - i < fit ? size - i : fit;
  const std::size_t k = kUtf16 ? Runs::template PlainWide<Stops, true>(in + i, out + w, n)
                               : Runs::template Plain<Stops, true>(in + i, out + w, n);
  i += k;
  w += k * kUnit;
}

struct PairsWritten {
  std::size_t read, written;
};

// Room WritePairs needs for n bytes of pairs (UTF-8: each character is
// stored four bytes wide), and the most bytes of pairs whose characters
// fit in room.
template <bool kUtf16>
constexpr std::size_t PairsRoom(std::size_t n) {
  return kUtf16 ? n : n / 2 * 3 + 1;
}
template <bool kUtf16>
constexpr std::size_t PairsFitting(std::size_t room) {
  return kUtf16 ? room & ~std::size_t{1} : room == 0 ? 0 : (room - 1) / 3 * 2;
}

// Writes the characters of the pairs s[0 .. n) (n even, every byte
// 0x21..0x7E) at d, which has PairsRoom(n) bytes, up to the first pair the
// tables do not hold; returns the bytes read and written.
template <bool kUtf16>
PairsWritten WritePairs(const CodingData &data, const std::uint8_t *s, std::size_t n, std::uint8_t *d) {
  // Kept in locals: the compiler cannot tell that d does not overwrite them.
  // Both bytes of each pair are below 0x80, so setting their bit 7 is
  // adding 0x8080: the table from there, indexed by the 7-bit pair.
  // Only the form written: the other table may not be made (null).
  const std::uint16_t *const pair16 = kUtf16 ? data.pair_utf16 + 0x8080 : nullptr;
  const std::uint32_t *const pair8 = kUtf16 ? nullptr : data.pair_utf8 + 0x8080;
  // Every pair at its place as if the tables held it (and, for UTF-8, in
  // three bytes, as all but a few do), so that no store waits for a load
  // before it; a run with any other pair is gone over again, one by one.
  std::uint32_t zero = 0;   // UTF-16LE: bits above 16 once a unit is 0
  // UTF-8: the bits every entry has; its count byte is 3 only while every
  // character is three bytes long (2 is 0b10, and no character is 0).
  std::uint32_t all = ~0u;
  std::uint8_t *o = d;
  for (const std::uint8_t *p = s, *const end = s + n; p != end; p += 2) {
    const std::size_t pair = Load16LE(p);
    if constexpr (kUtf16) {
      const std::uint32_t u = pair16[pair];
      zero |= u - 1;
      Store16LE(o, static_cast<std::uint16_t>(u));
      o += 2;
    } else {
      const std::uint32_t e = pair8[pair];
      all &= e;
      std::memcpy(o, &e, 4);
      o += 3;
    }
  }
  if (kUtf16 ? zero >> 16 == 0 : (all >> 24 & 3) == 3) return {n, static_cast<std::size_t>(o - d)};
  std::size_t j = 0, w = 0;
  for (; j < n; j += 2) {
    const std::size_t pair = Load16LE(s + j);
    if constexpr (kUtf16) {
      const std::uint16_t u = pair16[pair];
      if (u == 0) break;
      Store16LE(d + w, u);
      w += 2;
    } else {
      const std::uint32_t e = pair8[pair];
      if (e == 0) break;
      const std::uint32_t bytes = e & 0xFFFFFF;
      std::memcpy(d + w, &bytes, 4);
      w += e >> 24;
    }
  }
  return {j, w};
}

}  // namespace qz::convert
