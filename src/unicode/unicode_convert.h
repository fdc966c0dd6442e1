// Conversion between the double-byte codings and UTF-16.
#pragma once

#include <cstddef>

namespace qz {

// The table loops on explicit tables, for the conversion API and the tests.
// view holds entries little-endian 16-bit entries of a table file (coding
// -> UTF-16 or UTF-16 -> coding).
//
// What the way to UTF-16 derives from a coding -> UTF-16 table, so that a
// character costs one lookup.
struct UnicodePairUnits {
  // [first * 256 + second]: the unit of each pair of the coding's cells;
  // 0 elsewhere (a first byte converted alone, a pair outside the cells)
  // and where the table gives 0.
  unsigned short pair[65536];
  // [first + second * 256]: the unit of the character that starts with
  // these two bytes: a byte converted alone whatever follows it, or a pair
  // of the cells; 0 for the other pairs (the scalar loop takes those).
  unsigned short start[65536];
  // The smallest first byte of a pair of the cells whose unit is 0 (a
  // table with such entries, or the bytes past its end), 0x100 when none:
  // the block loop leaves text with such bytes to the scalar loop.
  unsigned zero_from;
};

// BuildPairUnits fills units for a coding -> UTF-16 table.
// ToUnicodeWithTable converts s[0..n) (EUC-JIS in its Shift-JIS form)
// into at most capacity units and returns how many, as DBCS2Unicode's
// table way does. FromUnicodeWithTable converts units[0..n)
// as Unicode2DBCS's table way does: the text into bytes (which holds size
// bytes; the byte at *length may be written 0), its length into *length;
// returns the coding mark. Neither keeps
// any state.
void BuildPairUnits(int coding, const unsigned char *view, std::size_t entries, UnicodePairUnits *units);
// vector_limit caps the vector loops ToUnicodeWithTable may use where the
// CPU has them (2 AVX2, 1 SSE2, 0 none), so that tests run each.
std::size_t ToUnicodeWithTable(int coding, const unsigned char *s, std::size_t n, unsigned short *d,
                               std::size_t capacity, const unsigned char *view, std::size_t entries,
                               const UnicodePairUnits &units, int vector_limit = 2);
int FromUnicodeWithTable(int coding, const unsigned short *units, std::size_t n, unsigned char *bytes,
                         int size, int *length, const unsigned char *view, std::size_t entries);

// 1 when the units are to go the table way, 0 when through the process's
// ANSI code page: 0 exactly when no unit is above U+21FF and at least one
// is U+0100 or more among the first count units. A count of 0 or less
// gives 1.
int Conv_UseUnicodeTable(const unsigned short *units, int count);

}  // namespace qz
