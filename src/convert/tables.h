// The table files of the conversion API ("QZCV*.TAB", made by
// tools/gen_convert/gen_convert.py) and where they are found.
//
// A file holds one coding's mappings in sections (all numbers
// little-endian):
//   0    8 bytes   "QZCVTAB1"
//   8    4         number of sections n
//   12   12 * n    per section: tag (4 ASCII letters), offset, length
// Sections (a coding has the ones it needs):
//   "GRID"  double-byte characters: first lead, last lead, first trail,
//           last trail (one byte each), then one 32-bit entry per (lead,
//           trail) in row order: the code point, 0 for no character, or
//           0x80000000 | i for pair i of "PAIR" (two code points).
//   "GRD3"  the same for a three-byte form (EUC-JP: 8F, then the grid).
//   "HIGH"  single bytes 0x80..0xFF: 128 32-bit code points, 0 for none.
//   "BMP "  code point -> bytes for U+0000..U+FFFF: 65536 16-bit entries,
//           0 for none, a value below 0x100 one byte, else lead << 8 |
//           trail (EUC-JP: a value below 0x8000 is 8F then value | 0x8080).
//   "SUPP"  code points above U+FFFF: pairs of 32-bit (code point, value
//           as in "BMP "), sorted by code point.
//   "PAIR"  pairs of code points with one form: 32-bit (first, second,
//           value as in "BMP "); entry i is pair i of "GRID".
//   "RNGS"  GB18030 four-byte ranges: 32-bit (first linear index, first
//           code point) sorted; each range runs to the next one's start.
//   "STMP"  text: generator, sources and their versions.
// Nothing but these sections is read, and every offset and length is
// checked against the file's size when it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/codespace.h"
#include "qzconv.h"

namespace qz::convert {

struct PairEntry {
  std::uint32_t first, second, value;
};
struct SupplementaryEntry {
  std::uint32_t code_point, value;
};
struct RangeEntry {
  std::uint32_t linear, code_point;
};

struct Grid {
  const std::uint32_t *entries = nullptr;  // null: the coding has no such grid
  std::uint8_t lead_first = 0, lead_last = 0, trail_first = 0, trail_last = 0;
  std::uint32_t width = 0;                 // trail_last - trail_first + 1

  // The entry of (lead, trail); 0 outside the grid.
  std::uint32_t At(unsigned lead, unsigned trail) const {
    unsigned row = lead - lead_first, column = trail - trail_first;
    if (entries == nullptr || row > unsigned(lead_last - lead_first) ||
        column >= width)
      return 0;
    return entries[row * width + column];
  }
};

// One coding's loaded tables, read-only and shared by every converter of
// the process that loaded the same file.
struct CodingData {
  Grid grid;
  Grid grid3;
  const std::uint32_t *high = nullptr;    // 128 entries or null
  const std::uint16_t *bmp = nullptr;     // 65536 entries or null
  const SupplementaryEntry *supplementary = nullptr;
  std::size_t supplementary_count = 0;
  const PairEntry *pairs = nullptr;
  std::size_t pair_count = 0;
  const RangeEntry *ranges = nullptr;
  std::size_t range_count = 0;
  const char *stamp = nullptr;            // not zero-terminated
  std::size_t stamp_length = 0;
  // Made from the grid when a decoder's straight path first asks for
  // them (each null until then):
  // each two-byte character of the BMP by its two bytes read as one
  // little-endian word (lead | trail << 8), as a UTF-16 unit and as its
  // UTF-8 bytes (first byte lowest) with their count in the top byte;
  // 0 for every other word.
  const std::uint16_t *pair_utf16 = nullptr;
  const std::uint32_t *pair_utf8 = nullptr;
};

// The pair of code point cp in a 94 x 94 set as the set's table holds it
// (EUC form, both bytes 0xA1..0xFE: IsEucPairValue), or 0 when the set has
// none: what the 7-bit forms write with bit 7 cleared.
inline bool IsEucPairValue(unsigned value) {
  return IsEucByte(static_cast<int>(value >> 8)) && IsEucByte(static_cast<int>(value & 0xFF));
}
inline unsigned EucPairOf(const CodingData &data, char32_t cp) {
  if (cp > 0xFFFF || data.bmp == nullptr) return 0;
  const unsigned value = data.bmp[cp];
  return IsEucPairValue(value) ? value : 0;
}

inline constexpr std::uint32_t kPairFlag = 0x80000000u;

// The data of an empty table, for codecs that read none.
const CodingData &NoTables();

// Loads (once per process and path) the table file `name` from the table
// directory: table_dir when not null, else $QZCONV_TABLES when set and not
// empty, else the data directory of the installed tree that holds this
// library. On failure returns null and fills error (QZ_ERR_TABLE with the
// path looked at, or QZ_ERR_MEMORY).
// pairs: which of data's pair tables a straight path of a decoder will
// read, made now (once per process) if they are not yet; the others may
// stay null (an encoder's table, a decoder into another coding).
enum PairTables : unsigned { kNoPairs = 0, kPairUtf8 = 1, kPairUtf16 = 2, kBothPairs = 3 };
const CodingData *LoadTables(const char *name, const char *table_dir, qz_error *error,
                             PairTables pairs = kBothPairs);

// The content of another table file of the same directory, found and
// checked the same way (QZB2G.TAB), loaded once per process and path.
const std::vector<unsigned char> *LoadTableFile(const char *name, const char *table_dir,
                                                qz_error *error);

}  // namespace qz::convert
