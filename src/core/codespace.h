// The code spaces of the double-byte codings, written down once: which
// bytes lead and trail, how a pair maps to a row and a cell, how Shift-JIS
// maps to JIS X 0208, and the two reads every loop shares (a 16-bit word,
// a run of bytes below 0x80).
//
//   coding           lead bytes              trail bytes               cells a row
//   GB, KS, EUC-JP   0xA1..0xFE              0xA1..0xFE                94
//                    row = lead - 0xA0 (0xA1 is row 1), cell = trail - 0xA1
//   Big5             0xA1..0xFE              0x40..0x7E, 0xA1..0xFE    157
//                    column = trail - 0x40 (0..62), trail - 0xA1 + 63 (63..156)
//   Shift-JIS        0x81..0x9F, 0xE0..0xEF  0x40..0x7E, 0x80..0xFC    188
//                    (code page 932 and the "JS" table files: leads to 0xFC)
//                    row = lead - 0x81 below 0xE0 (rows 0..30), lead - 0xC1
//                    from 0xE0 (rows 31 on); cell = trail - 0x40 below
//                    0x80, trail - 0x41 from 0x80
//
// Shift-JIS <-> JIS X 0208, with JIS row/cell bytes j1, j2 in 0x21..0x7E
// (EUC adds 0x80 to both) and Shift-JIS bytes s1, s2:
//
//   Shift-JIS -> JIS: rows come in pairs under one s1. A trail s2 of
//   0x40..0x9E is in the odd row of the pair, 0x9F..0xFC in the even row.
//     j2 = s2 - 0x1F (0x40..0x7E), s2 - 0x20 (0x80..0x9E), s2 - 0x7E (even)
//     j1 = 2*s1 - 0xE1 / 0xE0 (odd/even row) for s1 0x81..0x9F,
//          2*s1 - 0x161 / 0x160 for s1 0xE0..0xEF (and every other s1).
//   JIS -> Shift-JIS:
//     s2 = j2 + 0x1F (odd j1) or j2 + 0x7E (even j1), plus one when that
//          lies in 0x7F..0x9D (skipping 0x7F)
//     s1 = (j1 + 1)/2 + 0x70 for j1 up to 0x5E, (j1 + 1)/2 + 0xB0 above.
// The arithmetic is applied to whatever ints are handed in, so out-of-range
// input gives the formulas' values; it is done in unsigned so that any int
// wraps instead of overflowing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qz {

// ---- lead and trail bytes --------------------------------------------------

// A lead or trail byte of the EUC codings (GB, KS, EUC-JP), a Big5 lead.
constexpr bool IsEucByte(int b) { return b >= 0xA1 && b <= 0xFE; }
constexpr bool IsBig5Trail(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }
// The Shift-JIS lead bytes of JIS X 0208.
constexpr bool IsSjisLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
// The lead bytes of the Shift-JIS code page, its extension rows included.
constexpr bool IsSjisCodePageLead(int b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
constexpr bool IsSjisTrail(int b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// The bytes that take the next byte with them in the Shift-JIS string
// conversions: the leads, and 0xF0..0xFF, whose pairs have no character.
constexpr bool IsSjisUnitStart(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFF); }
// The code-page supersets: GBK, GB18030, CP949 (UHC), CP950 and
// Big5-HKSCS lead with any byte 0x81..0xFE; GBK and GB18030 trail with
// 0x40..0x7E and 0x80..0xFE, UHC with the letters and 0x81..0xFE.
constexpr bool IsCodePageLead(int b) { return b >= 0x81 && b <= 0xFE; }
constexpr bool IsGbkTrail(int b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
constexpr bool IsUhcTrail(int b) {
  return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}
// The half-width katakana of Shift-JIS, one byte each.
constexpr bool IsHalfWidthKana(int b) { return b >= 0xA1 && b <= 0xDF; }

// ---- rows and cells --------------------------------------------------------

inline constexpr int EUC_CELLS = 94;
inline constexpr int BIG5_CELLS = 157;
inline constexpr int SJIS_CELLS = 188;

namespace codespace_detail {
constexpr int Minus(int a, unsigned b) {
  return static_cast<int>(static_cast<unsigned>(a) - b);
}
}  // namespace codespace_detail

// Row of an EUC or Big5 lead byte (0xA1 is row 1) and cell of an EUC trail.
constexpr int EucRow(int lead) { return codespace_detail::Minus(lead, 0xA0); }
constexpr int EucCell(int trail) { return codespace_detail::Minus(trail, 0xA1); }

// Column of a Big5 trail byte in its row of 157, or -1 outside both ranges.
constexpr int Big5Column(int trail) {
  return trail >= 0x40 && trail <= 0x7E   ? trail - 0x40
         : trail >= 0xA1 && trail <= 0xFE ? trail - 0xA1 + 63
                                          : -1;
}

// Row and cell of a Shift-JIS pair in rows of 188 (the formulas, for any
// value; the byte ranges are the caller's to test).
constexpr int SjisRow(int lead) { return codespace_detail::Minus(lead, lead < 0xE0 ? 0x81 : 0xC1); }
constexpr int SjisCell(int trail) { return codespace_detail::Minus(trail, trail < 0x80 ? 0x40 : 0x41); }

// The trail byte of a cell, the other way (for any cell number: 63 and up
// take the second Big5 range, the Shift-JIS trails skip 0x7F).
constexpr int EucTrailOfCell(int cell) { return 0xA1 + cell; }
constexpr int Big5TrailOfColumn(int column) { return column <= 62 ? 0x40 + column : 0x62 + column; }
constexpr int SjisTrailOfCell(int cell) { return cell <= 62 ? 0x40 + cell : 0x41 + cell; }

// ---- Shift-JIS <-> JIS X 0208 (in EUC form) --------------------------------

constexpr void SjisToEuc(int &lead, int &trail) {
  const int s1 = lead, s2 = trail;
  const bool odd_row = s2 >= 0x40 && s2 <= 0x9E;
  const auto u2 = static_cast<std::uint32_t>(s2);
  std::uint32_t t = u2;
  if (odd_row)
    t = u2 - 0x1Fu - (s2 >= 0x80 ? 1u : 0u);
  else if (s2 >= 0x9F && s2 <= 0xFC)
    t = u2 - 0x7Eu;
  const std::uint32_t twice = 2u * static_cast<std::uint32_t>(s1);
  std::uint32_t l;
  if (s1 >= 0x81 && s1 <= 0x9F)
    l = twice - (odd_row ? 0xE1u : 0xE0u);
  else
    l = twice - (odd_row ? 0x161u : 0x160u);
  lead = static_cast<int>(l | 0x80u);
  trail = static_cast<int>(t | 0x80u);
}

constexpr void EucToSjis(int &lead, int &trail) {
  const int j1 = lead & 0x7F, j2 = trail & 0x7F;
  const bool odd = (j1 & 1) != 0;
  int t = odd ? j2 + 0x1F : j2 + 0x7E;
  if (t >= 0x7F && t <= 0x9D) ++t;
  int l;
  if (j1 <= 0x5E)
    l = odd ? (j1 - 1) / 2 + 0x71 : j1 / 2 + 0x70;
  else
    l = odd ? (j1 - 1) / 2 + 0xB1 : j1 / 2 + 0xB0;
  lead = l;
  trail = t;
}

// ---- whole units -----------------------------------------------------------

// The length of s[0..n) made of whole units, where a byte that is_lead
// accepts opens a unit of two: n, or n - 1 when such a byte stands last.
template <typename IsLead>
std::size_t WholeUnitsLength(const unsigned char *s, std::size_t n, IsLead is_lead) {
  std::size_t i = 0;
  while (i < n) {
    if (!is_lead(s[i])) {
      ++i;
    } else if (i + 1 < n) {
      i += 2;
    } else {
      return n - 1;
    }
  }
  return n;
}

// ---- 16- and 32-bit words -------------------------------------------------

// The two bytes at p as a little-endian (first byte low) or big-endian
// (first byte high) 16-bit word; one load.
constexpr std::uint16_t Load16LE(const unsigned char *p) {
  if (!std::is_constant_evaluated()) {
    std::uint16_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big)
      w = static_cast<std::uint16_t>(w >> 8 | w << 8);
    return w;
  }
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
constexpr std::uint16_t Load16BE(const unsigned char *p) {
  const std::uint16_t w = Load16LE(p);
  return static_cast<std::uint16_t>(w >> 8 | w << 8);
}
inline void Store16LE(unsigned char *p, std::uint16_t w) {
  if constexpr (std::endian::native == std::endian::big) w = static_cast<std::uint16_t>(w >> 8 | w << 8);
  std::memcpy(p, &w, sizeof w);
}

// The four bytes at p as a little-endian 32-bit word, and the store (the
// table files' headers and trailers).
constexpr std::uint32_t Load32LE(const unsigned char *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
constexpr void Store32LE(unsigned char *p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// ---- character starts in a block of 64 bytes --------------------------------

// The lead bytes of 64 bytes from a character start that start a
// character, and the trail bytes, given the bits of the bytes that take
// the next byte with them (bit i for byte i): in a run of such bytes
// every other one is a trail, counted from the run's first byte, and the
// byte after a run of odd length is one. A subtraction finds the runs
// that start on odd bits, as JSON parsers find escaped quotes. Bit 63 of
// starting_leads says the last character takes the byte after the block.
struct LeadsAndTrails {
  std::uint64_t starting_leads, trails;
};
constexpr LeadsAndTrails SplitLeads(std::uint64_t leads) {
  constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
  const std::uint64_t code = ((leads << 1 | kOdd) - leads) ^ kOdd;
  return {code & leads, code ^ leads};
}

// ---- runs of bytes below 0x80 ----------------------------------------------

// True when one of the eight bytes at p is 0x80 or above.
inline bool HasHighByte8(const unsigned char *p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0x8080808080808080ull) != 0;
}

// The first position from p before stop that holds a byte of 0x80 or
// above, or stop: eight bytes at a time while eight are left.
template <typename Byte>
Byte *SkipAscii(Byte *p, const unsigned char *stop) {
  static_assert(sizeof(Byte) == 1);
  while (stop - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    w &= 0x8080808080808080ull;
    if (w != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(w) : std::countl_zero(w);
      return p + (bits >> 3);
    }
    p += 8;
  }
  while (p < stop && *p < 0x80) ++p;
  return p;
}

}  // namespace qz
