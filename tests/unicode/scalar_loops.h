// The table way of Unicode2DBCS as it was before the eight-units-a-turn
// AVX2 loop (commit 05ff43f), kept word for word: the loop differential
// test holds the present loop to it. Not built into the library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/codespace.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

namespace qz_scalar {

using qz::Load16LE;
using qz::Store16LE;
using qz::UNICODE_NO_BYTE;

// Shift-JIS output: a space behind a unit or byte of 0x81..0x9F or 0xEF
// and above is written 0xA0.
constexpr bool TakesSpaceMark(unsigned b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xEF; }

// Copies the units below 0x80 at units[0..n) as bytes, eight a turn
// while eight are left and all eight are below 0x80; returns how many and
// adds them to *w. Each eight go in two 32-bit stores, narrowed in 64-bit
// words.
inline std::size_t AsciiUnitsToBytes(const unsigned short *units, std::size_t n, unsigned char *bytes,
                              std::size_t *w) {
  std::size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; n - k >= 8; k += 8) {
      std::uint64_t lo, hi;
      std::memcpy(&lo, units + k, 8);
      std::memcpy(&hi, units + k + 4, 8);
      if (((lo | hi) & 0xFF80FF80FF80FF80u) != 0) break;
      // 0a0b0c0d -> 00ab00cd -> 0000abcd.
      lo = (lo | lo >> 8) & 0x0000FFFF0000FFFFu;
      lo = (lo | lo >> 16) & 0xFFFFFFFFu;
      hi = (hi | hi >> 8) & 0x0000FFFF0000FFFFu;
      hi = (hi | hi >> 16) & 0xFFFFFFFFu;
      const auto a = static_cast<std::uint32_t>(lo), b = static_cast<std::uint32_t>(hi);
      std::memcpy(bytes + k, &a, 4);
      std::memcpy(bytes + k + 4, &b, 4);
    }
  }
  *w += k;
  return k;
}

// The table way from Unicode: units[0..n) into bytes while fewer than
// size - 2 bytes are written; a double-byte character is never split and
// may take the output to size - 1. Sets *length and returns the coding
// mark. (A form without a branch on each unit's kind, the table's entry
// or the unit itself chosen by a conditional move, measured a quarter
// slower on real text: the branch is well predicted within runs.)
inline int FromUnicodeWithTable(int coding, const unsigned short *units, std::size_t n, unsigned char *bytes,
                         int size, int *length, const unsigned char *view, std::size_t entries) {
  const bool sjis = coding == DBCODE_SHIFTJIS;
  const unsigned high = sjis ? 0x80 : 0xA0;
  const std::size_t limit = size > 2 ? static_cast<std::size_t>(size - 2) : 0;
  int mark = coding;
  std::size_t i = 0, w = 0;
  while (i < n && w < limit) {
    // Each unit writes at most two bytes, so this many units start below
    // the limit without testing it again.
    const std::size_t room = (limit - w - 1) / 2 + 1;
    const std::size_t stop = n - i < room ? n : i + room;
    if (!sjis && entries >= 0x10000) {
      // GB, Big5, KS: each unit one turn without a branch on its kind (its
      // entry, or itself as one byte), both bytes stored and the second
      // counted when it is not 0. Shift-JIS, with its space rule, keeps
      // the loop below (the same form for it measured slower).
      unsigned narrow_high = 0;
      for (; i < stop; ++i) {
        const unsigned u = units[i];
        const unsigned entry = Load16LE(view + 2 * u);
        const unsigned e = u >= 0x100 ? entry : u;
        narrow_high |= static_cast<unsigned>(u < 0x100) & static_cast<unsigned>(u > high);
        Store16LE(bytes + w, static_cast<std::uint16_t>(e));
        w += 1 + static_cast<std::size_t>(e > 0xFF);
      }
      if (narrow_high != 0) mark = 0;
      continue;
    }
    for (; i < stop; ++i) {
      unsigned u = units[i];
      if (u < 0x80 && stop - i >= 8 && !(sjis && u == 0x20 && i > 0 && TakesSpaceMark(units[i - 1]))) {
        // Units below 0x80 eight at a time (a space among them follows
        // one below 0x80 and keeps its byte).
        i += AsciiUnitsToBytes(units + i, stop - i, bytes + w, &w);
        if (i == stop) break;
        u = units[i];
      }
      if (u >= 0x100) {
        // Both bytes are stored; a second byte of 0 is not counted and is
        // overwritten by what follows (at the latest the terminating zero).
        const unsigned e = u < entries ? Load16LE(view + 2 * u) : UNICODE_NO_BYTE;
        const unsigned char pair[2] = {static_cast<unsigned char>(e), static_cast<unsigned char>(e >> 8)};
        std::memcpy(bytes + w, pair, 2);
        w += (e >> 8) != 0 ? 2 : 1;
        continue;
      }
      unsigned char b = static_cast<unsigned char>(u);
      if (sjis && u == 0x20 && i > 0 && TakesSpaceMark(units[i - 1])) b = 0xA0;
      bytes[w++] = b;
      if (u > high) mark = 0;
    }
  }
  *length = static_cast<int>(w);
  return mark;
}

}  // namespace qz_scalar
