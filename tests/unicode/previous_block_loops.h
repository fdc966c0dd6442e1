// The table loop of DBCS2Unicode as it was before the AVX2 block loop was
// added (commit 05ff43f): the 64-byte SSE2 block loop and the scalar loop
// between its blocks, kept word for word apart from the pair table built
// for a mapped view (which it does not need). The parts that had not
// changed since the older loops (the unit table, the pair cells, PairUnit
// and EucStep) are taken from previous_loops.h, where they stand in the
// same words (its LoadEntry reads the same little-endian entry). The loop
// test holds the library's loops, at every vector level, to it. Not built
// into the library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/codespace.h"
#include "core/cpu_vectors.h"
#include "previous_loops.h"
#include "qzdbcs32.h"
#include "unicode/unicode_convert.h"
#include "unicode/unicode_table.h"

namespace qz_previous_block {

using namespace qz;

// The table way to Unicode reads the entries straight from the mapped view:
// entry i is the little-endian unit at byte 2 * i, and an index at or past
// the number of entries in the file gives U+FFFD.
using qz_previous::UnitTable;

// Copies a run of bytes below 0x80 into units, eight at a time while a
// whole block fits in the source and in the room, and returns its length
// (at least 1 when s[0] is below 0x80 and n and room are not 0).
std::size_t AsciiRun(const unsigned char *s, std::size_t n, unsigned short *d, std::size_t room) {
  const std::size_t limit = n < room ? n : room;
  std::size_t k = 0;
  while (k + 8 <= limit) {
    if (HasHighByte8(s + k)) break;
    for (std::size_t j = 0; j < 8; ++j) d[k + j] = s[k + j];
    k += 8;
  }
  while (k < limit && s[k] < 0x80) {
    d[k] = s[k];
    ++k;
  }
  return k;
}

// The column of a Big5 trail byte in its row of 157 (Big5Column), -1 for a
// trail outside both ranges (whose index IndexBig5 gives whole).
struct Big5Columns {
  signed short column[256];
  constexpr Big5Columns() : column() {
    for (int t = 0; t < 256; ++t) column[t] = static_cast<signed short>(Big5Column(t));
  }
};
constexpr Big5Columns kBig5 {};

// The index with first row 0xA1 of a GB or KS pair (IndexGB, IndexKS) and
// of a Big5 pair (IndexBig5), for a lead byte of 0xA1 or more.
struct EucIndex {
  static constexpr int kCells = EUC_CELLS;
  static constexpr int Cell(int t) { return t >= 0xA1 ? EucCell(t) : -1; }
  static constexpr int kLastLead = 0xFF;
  static std::size_t Of(unsigned lead, unsigned trail) {
    if (trail < 0xA1) return 0;
    return EUC_CELLS * (lead - 0xA1) + EucCell(trail);
  }
  static int Shared(int i) { return i; }
};
struct Big5Index {
  static constexpr int kCells = BIG5_CELLS;
  static constexpr int Cell(int t) { return kBig5.column[t]; }
  static constexpr int kLastLead = 0xFE;
  // 0xC6D8 shares the cell of 0xB5DB.
  static constexpr int kC6D8 = BIG5_CELLS * (0xC6 - 0xA1) + Big5Column(0xD8);
  static constexpr int kB5DB = BIG5_CELLS * (0xB5 - 0xA1) + Big5Column(0xDB);
  static std::size_t Of(unsigned lead, unsigned trail) {
    int column = kBig5.column[trail];
    if (lead > 0xFE || column < 0)
      return static_cast<std::size_t>(IndexBig5(static_cast<int>(lead), static_cast<int>(trail), 0xA1));
    auto i = static_cast<int>(BIG5_CELLS * (lead - 0xA1)) + column;
    return static_cast<std::size_t>(Shared(i));
  }
  static int Shared(int i) { return i == kC6D8 ? kB5DB : i; }
};

// One character of GB, Big5 or KS (EucStep, through PairUnit and the pair
// cells), for this file's Index types.
using qz_previous::EucStep;

// Shift-JIS byte classes: the first cell number (188 x row) of a lead byte
// of the code page (0x81..0x9F rows 0..30, 0xE0..0xFC rows 31..59) or -1,
// and the cell of a trail byte (0x40..0x7E, 0x80..0xFC) or -1. Together
// they give IndexShiftJIS with first row 0.
struct ShiftJISClasses {
  int row_base[256];
  signed short cell[256];
  constexpr ShiftJISClasses() : row_base(), cell() {
    for (int b = 0; b < 256; ++b) {
      row_base[b] = IsSjisCodePageLead(b) ? SJIS_CELLS * SjisRow(b) : -1;
      cell[b] = static_cast<signed short>(IsSjisTrail(b) ? SjisCell(b) : -1);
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
  *unit = static_cast<unsigned short>(IsHalfWidthKana(b) ? 0xFF61 + (b - 0xA1) : b);
  return 1;
}

// The index of the pair at p: first byte * 256 + second byte, so that the
// characters of a row lie side by side as in the table files.
inline unsigned PairAt(const unsigned char *p) { return Load16BE(p); }

// How far a loop came: source bytes read, units written.
struct Progress {
  std::size_t i, w;
};

// The table way over s[0..n) from i, w until the source reaches until (a
// character may take it past): runs of characters through the pair
// table, bytes below 0x80 eight at a time, everything else through Step.
// Reads the pair table only.
template <auto Step>
[[gnu::always_inline]] inline Progress ScalarToUnicode(const unsigned char *s, std::size_t n,
                                                       std::size_t until, unsigned short *d,
                                                       std::size_t capacity, UnitTable table,
                                                       const unsigned short *pairs, std::size_t i,
                                                       std::size_t w) {
  while (w < capacity && i < until) {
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
      d[w++] = u;
      i += k;
    }
  }
  return {i, w};
}

// Whether Step reads the Shift-JIS form (a lead byte takes the next byte
// only when that is a trail byte) rather than the EUC form (a byte of
// 0xA1 or more always takes the next byte).
template <auto Step>
constexpr bool kShiftJISForm = false;
template <>
constexpr bool kShiftJISForm<JapaneseStep> = true;
// Whether Step reads Big5 (trails 0x40..0x7E and 0xA1..0xFE, leads up to
// 0xFE) rather than GB or KS (trails and leads 0xA1..0xFF).
template <auto Step>
constexpr bool kBig5Form = false;
template <>
constexpr bool kBig5Form<EucStep<Big5Index>> = true;

#ifdef QZ_X86
// The table way over 64-byte blocks from i, w while 65 bytes of source
// (a lead in the last place takes the byte after the block) and 64 units
// of room are left: the bytes classed sixteen at a time, the character
// starts found from the lead bytes (SplitLeads), then each character's
// unit from its first two bytes (UnicodePairUnits::start), no branch on
// its kind. A block of bytes that are their own units is widened whole.
// Stops before a block with a pair outside the cells (a Shift-JIS lead
// byte without a trail after it included) or a byte from
// UnicodePairUnits::zero_from up: the scalar loop takes those. Returns
// where it stopped.
template <auto Step>
QZ_TARGET_SSE2 Progress VectorToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                                         std::size_t capacity, const UnicodePairUnits &units,
                                         std::size_t i, std::size_t w) {
  const unsigned short *const start_units = units.start;
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  // Bytes from zero_from up (as signed numbers less 0x80, above this) send
  // the block to the scalar loop; 0x100 sends none.
  const bool check_zero = units.zero_from < 0x100;
  const __m128i below_zero_from = _mm_set1_epi8(static_cast<char>((units.zero_from - 1) ^ 0x80));
  while (n - i >= 65 && capacity - w >= 64) {
    const unsigned char *p = s + i;
    unsigned short *q = d + w;
    __m128i v[4];
    std::uint64_t leads = 0, high = 0, trail_ok = ~std::uint64_t{0};
    int zero_lead = 0, no_lead_ff = 0;
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
      // Bytes as signed numbers less 0x80: 0x80..0xFF are 0..127.
      const __m128i x = _mm_xor_si128(v[k], flip);
      __m128i lead;
      if constexpr (kShiftJISForm<Step>) {
        // 0x81..0x9F and 0xE0..0xFC.
        lead = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(x, zero), _mm_cmpgt_epi8(_mm_set1_epi8(0x20), x)),
                            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x5F)),
                                          _mm_cmpgt_epi8(_mm_set1_epi8(0x7D), x)));
        // Trails 0x40..0x7E and 0x80..0xFC.
        const __m128i trail = _mm_andnot_si128(
            _mm_cmpeq_epi8(v[k], _mm_set1_epi8(0x7F)),
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-65)), _mm_cmpgt_epi8(_mm_set1_epi8(0x7D), x)));
        const auto t = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(trail)));
        trail_ok &= ~(std::uint64_t{0xFFFF} << (16 * k)) | t << (16 * k);
      } else {
        lead = _mm_cmpgt_epi8(x, _mm_set1_epi8(0x20));  // 0xA1..0xFF
        __m128i trail = lead;
        if constexpr (kBig5Form<Step>) {
          // Trails 0x40..0x7E and 0xA1..0xFE; 0xFF neither lead nor trail.
          const __m128i ff = _mm_cmpeq_epi8(v[k], _mm_set1_epi8(static_cast<char>(0xFF)));
          trail = _mm_andnot_si128(
              ff, _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-65)),
                                             _mm_cmpgt_epi8(_mm_set1_epi8(-1), x)),
                               lead));
          no_lead_ff |= _mm_movemask_epi8(ff);
        }
        const auto t = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(trail)));
        trail_ok &= ~(std::uint64_t{0xFFFF} << (16 * k)) | t << (16 * k);
      }
      leads |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lead))) << (16 * k);
      if (check_zero) zero_lead |= _mm_movemask_epi8(_mm_cmpgt_epi8(x, below_zero_from));
      high |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v[k]))) << (16 * k);
    }
    // Every byte its own unit: widened whole.
    if (kShiftJISForm<Step> ? high == 0 : leads == 0) {
      for (int k = 0; k < 4; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 16 * k), _mm_unpacklo_epi8(v[k], zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 16 * k + 8), _mm_unpackhi_epi8(v[k], zero));
      }
      i += 64;
      w += 64;
      continue;
    }
    if (zero_lead != 0) break;
    const LeadsAndTrails split = SplitLeads(leads);
    const unsigned carry = static_cast<unsigned>(split.starting_leads >> 63);
    // Only pairs of the cells go through the start table: a lead before a
    // byte that is no trail (in Shift-JIS a character alone, elsewhere
    // outside the cells) sends the block to the scalar loop, as does a
    // Big5 byte 0xFF.
    if ((split.starting_leads << 1 & ~trail_ok) != 0 || no_lead_ff != 0) break;
    if (carry != 0 && start_units[p[63] | p[64] << 8] == 0) break;
    std::uint64_t starts = ~split.trails;
    std::size_t k = 0;
    while (starts != 0) {
      const auto j = static_cast<unsigned>(std::countr_zero(starts));
      starts &= starts - 1;
      q[k++] = start_units[Load16LE(p + j)];
    }
    i += 64 + carry;
    w += k;
  }
  return {i, w};
}
#endif

// The table way over s[0..n): 64-byte blocks where the CPU has SSE2, the
// scalar loop for the rest (the next 64 bytes when a block was refused).
template <auto Step>
std::size_t TableToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                           std::size_t capacity, UnitTable table, const UnicodePairUnits &units) {
  const unsigned short *const pairs = units.pair;
  std::size_t i = 0, w = 0;
#ifdef QZ_X86
  if (n >= 65 && capacity >= 64 && CpuVectorLevel() >= 1) {
    while (w < capacity && i < n) {
      const Progress done = VectorToUnicode<Step>(s, n, d, capacity, units, i, w);
      const bool moved = done.i != i;
      i = done.i;
      w = done.w;
      if (n - i < 65 || capacity - w < 64) break;
      if (!moved) {
        const Progress scalar = ScalarToUnicode<Step>(s, n, i + 64 < n ? i + 64 : n, d, capacity, table, pairs, i, w);
        i = scalar.i;
        w = scalar.w;
      }
    }
  }
#endif
  return ScalarToUnicode<Step>(s, n, n, d, capacity, table, pairs, i, w).w;
}

}  // namespace qz_previous_block
