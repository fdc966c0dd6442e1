// The table loops of DBCS2Unicode and Unicode2DBCS as they were before
// the pair table was built whole and the loops were rewritten (commit
// 44f8a91), kept word for word apart from taking the table and the pair
// table as arguments: the differential test holds the new loops to them.
// Not built into the library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

namespace qz_previous {

using qz::UNICODE_NO_UNIT;
using qz::UNICODE_NO_BYTE;

// The length of s[0..n) that the in-place Shift-JIS/EUC rewriting may be
// given without pairing its last byte with the byte behind the text: n,
// or n - 1 when a two-byte unit would start at the last byte. lead tells
// the rewriting's own first bytes.
template <typename IsLead>
std::size_t WholeUnitsLength(const unsigned char *s, std::size_t n, IsLead lead) {
  std::size_t i = 0;
  while (i < n) {
    if (!lead(s[i])) {
      ++i;
    } else if (i + 1 < n) {
      i += 2;
    } else {
      return n - 1;
    }
  }
  return n;
}

std::size_t ZeroTerminatedLength(const unsigned char *s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The table way to Unicode reads the entries straight from the mapped view:
// entry i is the little-endian unit at byte 2 * i, and an index at or past
// the number of entries in the file gives U+FFFD.
// The two bytes at p as a 16-bit number in the given byte order.
template <std::endian Order>
inline unsigned Load16(const unsigned char *p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  if constexpr (std::endian::native != Order) v = static_cast<std::uint16_t>(v >> 8 | v << 8);
  return v;
}

// Both table files store little-endian 16-bit entries (a unit, or the first
// byte of a character followed by its second).
inline unsigned LoadEntry(const unsigned char *at) { return Load16<std::endian::little>(at); }

struct UnitTable {
  const unsigned char *view;
  std::size_t entries;
  unsigned short operator[](std::size_t i) const {
    if (i >= entries) return UNICODE_NO_UNIT;
    return static_cast<unsigned short>(LoadEntry(view + 2 * i));
  }
};

// Copies a run of bytes below 0x80 into units, eight at a time while a
// whole block fits in the source and in the room, and returns its length
// (at least 1 when s[0] is below 0x80 and n and room are not 0).
std::size_t AsciiRun(const unsigned char *s, std::size_t n, unsigned short *d, std::size_t room) {
  const std::size_t limit = n < room ? n : room;
  std::size_t k = 0;
  while (k + 8 <= limit) {
    std::uint64_t block;
    std::memcpy(&block, s + k, 8);
    if (block & 0x8080808080808080u) break;
    for (std::size_t j = 0; j < 8; ++j) d[k + j] = s[k + j];
    k += 8;
  }
  while (k < limit && s[k] < 0x80) {
    d[k] = s[k];
    ++k;
  }
  return k;
}

// The column of a Big5 trail byte in its row of 157: 0..62 for 0x40..0x7E,
// 63..156 for 0xA1..0xFE, -1 for any other trail (whose index IndexBig5
// gives whole).
struct Big5Columns {
  signed short column[256];
  constexpr Big5Columns() : column() {
    for (int t = 0; t < 256; ++t)
      column[t] = static_cast<signed short>(t >= 0x40 && t <= 0x7E   ? t - 0x40
                                            : t >= 0xA1 && t <= 0xFE ? t - 0xA1 + 63
                                                                     : -1);
  }
};
constexpr Big5Columns kBig5 {};

// The index with first row 0xA1 of a GB or KS pair (IndexGB, IndexKS) and
// of a Big5 pair (IndexBig5), for a lead byte of 0xA1 or more.
struct EucIndex {
  static constexpr int kCells = 94;
  static constexpr int Cell(int t) { return t >= 0xA1 ? t - 0xA1 : -1; }
  static constexpr int kLastLead = 0xFF;
  static std::size_t Of(unsigned lead, unsigned trail) {
    if (trail < 0xA1) return 0;
    return 94 * (lead - 0xA1) + (trail - 0xA1);
  }
  static int Shared(int i) { return i; }
};
struct Big5Index {
  static constexpr int kCells = 157;
  static constexpr int Cell(int t) { return kBig5.column[t]; }
  static constexpr int kLastLead = 0xFE;
  // 0xC6D8 shares the cell of 0xB5DB.
  static constexpr int kC6D8 = 157 * (0xC6 - 0xA1) + (0xD8 - 0xA1 + 63);
  static constexpr int kB5DB = 157 * (0xB5 - 0xA1) + (0xDB - 0xA1 + 63);
  static std::size_t Of(unsigned lead, unsigned trail) {
    int column = kBig5.column[trail];
    if (lead > 0xFE || column < 0)
      return static_cast<std::size_t>(IndexBig5(static_cast<int>(lead), static_cast<int>(trail), 0xA1));
    auto i = static_cast<int>(157 * (lead - 0xA1)) + column;
    return static_cast<std::size_t>(Shared(i));
  }
  static int Shared(int i) { return i == kC6D8 ? kB5DB : i; }
};

// The cells of a pair as two byte lookups: the first cell of the lead
// byte's row plus the cell of the trail byte, negative when either byte is
// outside the common form (the whole index routine decides then).
template <typename Index>
struct PairCells {
  static constexpr int kNone = -(1 << 24);
  int row[256];
  int cell[256];
  constexpr PairCells() : row(), cell() {
    for (int b = 0; b < 256; ++b) {
      row[b] = b >= 0xA1 && b <= Index::kLastLead ? Index::kCells * (b - 0xA1) : kNone;
      cell[b] = Index::Cell(b) >= 0 ? Index::Cell(b) : kNone;
    }
  }
};
template <typename Index>
constexpr PairCells<Index> kPairCells {};

// The unit of the pair (lead, trail), lead 0xA1 or more.
template <typename Index>
unsigned short PairUnit(unsigned lead, unsigned trail, UnitTable table) {
  const int i = kPairCells<Index>.row[lead] + kPairCells<Index>.cell[trail];
  if (static_cast<std::size_t>(static_cast<unsigned>(i)) < table.entries)
    return static_cast<unsigned short>(LoadEntry(table.view + 2 * static_cast<unsigned>(Index::Shared(i))));
  return table[Index::Of(lead, trail)];
}

// One character of the table way at s[i], i < n: its unit into *unit and
// the number of bytes it takes.
//
// GB, Big5 and KS: a byte of 0xA1 or more starts a character with the byte
// after it; every other byte is its own unit. A first byte with nothing
// after it in the source yields U+FFFD.
template <typename Index>
std::size_t EucStep(const unsigned char *s, std::size_t i, std::size_t n, unsigned short *unit,
                    UnitTable table) {
  const unsigned b = s[i];
  if (b < 0xA1) {
    *unit = static_cast<unsigned short>(b);
    return 1;
  }
  if (i + 1 < n) {
    *unit = PairUnit<Index>(b, s[i + 1], table);
    return 2;
  }
  *unit = UNICODE_NO_UNIT;
  return 1;
}

// Shift-JIS byte classes: the first cell number (188 x row) of a lead byte
// (0x81..0x9F rows 0..30, 0xE0..0xFC rows 31..59) or -1, and the cell of a
// trail byte (0x40..0x7E, 0x80..0xFC) or -1. Together they give
// IndexShiftJIS with first row 0.
struct ShiftJISClasses {
  int row_base[256];
  signed short cell[256];
  constexpr ShiftJISClasses() : row_base(), cell() {
    for (int b = 0; b < 256; ++b) {
      row_base[b] = b >= 0x81 && b <= 0x9F   ? 188 * (b - 0x81)
                    : b >= 0xE0 && b <= 0xFC ? 188 * (b - 0xC1)
                                             : -1;
      cell[b] = static_cast<signed short>(b >= 0x40 && b <= 0x7E   ? b - 0x40
                                          : b >= 0x80 && b <= 0xFC ? b - 0x41
                                                                   : -1);
    }
  }
};
constexpr ShiftJISClasses kShiftJIS {};

// The Japanese codings, over Shift-JIS: 0x81..0x9F and 0xE0..0xFC start a
// character when a trail byte (0x40..0x7E, 0x80..0xFC) follows; such a
// first byte without one yields U+FFFD by itself, and the byte after it is
// converted in its own turn. The half-width katakana 0xA1..0xDF are
// U+FF61..U+FF9F; every other byte is its own unit.
std::size_t JapaneseStep(const unsigned char *s, std::size_t i, std::size_t n, unsigned short *unit,
                         UnitTable table) {
  const unsigned b = s[i];
  const int row = kShiftJIS.row_base[b];
  if (row >= 0) {
    const int cell = i + 1 < n ? kShiftJIS.cell[s[i + 1]] : -1;
    if (cell >= 0) {
      *unit = table[static_cast<std::size_t>(row + cell)];
      return 2;
    }
    *unit = UNICODE_NO_UNIT;
    return 1;
  }
  *unit = static_cast<unsigned short>(b >= 0xA1 && b <= 0xDF ? 0xFF61 + (b - 0xA1) : b);
  return 1;
}

// The index of the pair at p: first byte * 256 + second byte, so that the
// characters of a row lie side by side as in the table files.
inline unsigned PairAt(const unsigned char *p) { return Load16<std::endian::big>(p); }

// The table way over s[0..n): runs of known characters through the pair
// table, bytes below 0x80 eight at a time, everything else through Step,
// which makes the characters it meets known.
template <auto Step>
std::size_t TableToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                           std::size_t capacity, UnitTable table, unsigned short *pairs) {
  std::size_t i = 0, w = 0;
  while (w < capacity && i < n) {
    if (i + 1 < n && pairs[PairAt(s + i)] != 0) {
      for (;;) {
        // A run of double-byte characters: as many as the source holds
        // whole and the room takes, with no other bound to test.
        const std::size_t count = (n - i) / 2 < capacity - w ? (n - i) / 2 : capacity - w;
        const unsigned char *p = s + i;
        const unsigned char *const stop = p + 2 * count;
        unsigned short *q = d + w;
        // Two characters a turn: one jump back for every two.
        do {
          unsigned short u = pairs[PairAt(p)];
          if (u == 0) break;
          *q++ = u;
          p += 2;
          if (p >= stop || (u = pairs[PairAt(p)]) == 0) break;
          *q++ = u;
          p += 2;
        } while (p < stop);
        i = static_cast<std::size_t>(p - s);
        w = static_cast<std::size_t>(q - d);
        // A lone byte below 0x80 between two runs (a space, a digit) is
        // copied here and the next run goes on without the way round the
        // outer loop, when the room holds it and one more unit and a whole
        // character follows it.
        if (i + 2 < n && w + 1 < capacity && s[i] < 0x80 && pairs[PairAt(s + i + 1)] != 0) {
          d[w++] = s[i];
          i += 1;
          continue;
        }
        break;
      }
    } else if (s[i] < 0x80) {
      std::size_t k = AsciiRun(s + i, n - i, d + w, capacity - w);
      i += k;
      w += k;
    } else {
      unsigned short u;
      const std::size_t k = Step(s, i, n, &u, table);
      if (k == 2) pairs[PairAt(s + i)] = u;
      d[w++] = u;
      i += k;
    }
  }
  return w;
}

// The table way from Unicode: the units (count of them, or those before the
// zero unit) into bytes while fewer than size - 2 bytes are written; a
// double-byte character is never split and may take the output to
// size - 1. Sets *length and returns the coding mark.
int TableFromUnicode(int coding, const unsigned short *units, int count, unsigned char *bytes,
                     int size, int *length, const unsigned char *view, std::size_t entries) {
  std::size_t n = 0;
  if (count >= 0) {
    n = static_cast<std::size_t>(count);
  } else {
    while (units[n] != 0) ++n;
  }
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
    for (; i < stop; ++i) {
      const unsigned u = units[i];
      if (u >= 0x100) {
        // Both bytes are stored; a second byte of 0 is not counted and is
        // overwritten by what follows (at the latest the terminating zero).
        const unsigned e = u < entries ? LoadEntry(view + 2 * u) : UNICODE_NO_BYTE;
        const unsigned char pair[2] = {static_cast<unsigned char>(e), static_cast<unsigned char>(e >> 8)};
        std::memcpy(bytes + w, pair, 2);
        w += (e >> 8) != 0 ? 2 : 1;
        continue;
      }
      unsigned char b = static_cast<unsigned char>(u);
      if (sjis && u == 0x20 && i > 0) {
        const unsigned prev = units[i - 1];
        if ((prev >= 0x81 && prev <= 0x9F) || prev >= 0xEF) b = 0xA0;
      }
      bytes[w++] = b;
      if (u > high) mark = 0;
    }
  }
  *length = static_cast<int>(w);
  return mark;
}

// The platform's conversion into at most size bytes; a negative count
// stops at the zero unit, which is converted but not counted.

}  // namespace qz_previous
