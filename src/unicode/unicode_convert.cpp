// DBCS2Unicode: the double-byte codings to UTF-16, through the mapped table
// of the coding when there is one, through the platform's code-page
// conversion when there is not (from_unicode.cpp goes the other way).
//
// Both Japanese codings go through Shift-JIS: EUC-JIS text is rewritten
// to Shift-JIS in place before it is looked up. The "JS" coding -> UTF-16 file
// is indexed by the Shift-JIS form, IndexShiftJIS with first row 0:
// 188 * row(lead) + cell(trail) with the Shift-JIS rows and cells of
// core/codespace.h, which is 94 * (JIS row - 1) + (JIS cell - 1) for JIS X
// 0208, the layout of the GB and KS files.
#include "unicode/unicode_convert.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/byte_shuffles.h"
#include "core/codespace.h"
#include "core/copy_few.h"
#include "core/cpu_vectors.h"
#include "platform/platform.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

// On x86 (64- and 32-bit) the table way to UTF-16 has a 64-byte block
// loop built for AVX2 and one for SSE2 whatever the compiler's baseline
// (core/cpu_vectors.h), the first the CPU has used.

namespace qz {

namespace {

std::size_t ZeroTerminatedLength(const unsigned char *s) {
  std::size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Both table files store little-endian 16-bit entries (a unit, or the first
// byte of a character followed by its second).
inline unsigned LoadEntry(const unsigned char *at) { return Load16LE(at); }

// The table way to Unicode reads the entries straight from the mapped view:
// entry i is the little-endian unit at byte 2 * i, and an index at or past
// the number of entries in the file gives U+FFFD.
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

// The units of the byte pairs under the mapped coding -> UTF-16 table
// (UnicodePairUnits, unicode_convert.h), kept for each table file (GB,
// Big5, the Japanese codings, KS), so that calls that alternate codings,
// or directions in one coding, do not build them again. Each is built (or
// found still right) by the first conversion after a table is mapped and
// only read after that, so that conversions in the coding and direction
// already mapped may run side by side in several threads. The units are
// the process's own; the mapped file stays the only source of the units.
//
// What the units were built from is kept with them: the first entries of
// the table, as many as the pair table reads, and how many of those the
// file held. A table mapped again (a switch back, or the file rewritten)
// whose entries there are the same bytes gives the same units, which are
// then used as they are; any other table builds them again.
inline constexpr std::size_t PAIR_SOURCE_ENTRIES = 16384;
// The largest index the pair table reads, for each form of index.
static_assert(EUC_CELLS * (0xFF - 0xA1) + EucCell(0xFF) < PAIR_SOURCE_ENTRIES);
static_assert(BIG5_CELLS * (0xFE - 0xA1) + Big5Column(0xFE) < PAIR_SOURCE_ENTRIES);
static_assert(SJIS_CELLS * SjisRow(0xFC) + SjisCell(0xFC) < PAIR_SOURCE_ENTRIES);

struct PairUnitTable {
  bool built;
  unsigned changes;           // UnicodeTableChanges when built or last found right
  std::size_t source_entries;  // of the table, at most PAIR_SOURCE_ENTRIES
  unsigned char source[2 * PAIR_SOURCE_ENTRIES];
  UnicodePairUnits units;
};
// GB, Big5, Shift-JIS and EUC-JIS, KS.
PairUnitTable UnicodePairs[4] {};

PairUnitTable &PairsOfCoding(int coding) {
  switch (coding) {
    case DBCODE_BIG5: return UnicodePairs[1];
    case DBCODE_EUCJIS:
    case DBCODE_SHIFTJIS: return UnicodePairs[2];
    case DBCODE_KS: return UnicodePairs[3];
    default: return UnicodePairs[0];
  }
}

// Whether (lead, trail) lies in the cells the pair table holds for Step:
// a lead byte with a row and a trail byte with a cell.
template <auto Step>
bool LeadInCells(unsigned lead);
template <auto Step>
bool TrailInCells(unsigned trail);
template <>
bool LeadInCells<EucStep<EucIndex>>(unsigned lead) { return kPairCells<EucIndex>.row[lead] >= 0; }
template <>
bool TrailInCells<EucStep<EucIndex>>(unsigned trail) { return kPairCells<EucIndex>.cell[trail] >= 0; }
template <>
bool LeadInCells<EucStep<Big5Index>>(unsigned lead) { return kPairCells<Big5Index>.row[lead] >= 0; }
template <>
bool TrailInCells<EucStep<Big5Index>>(unsigned trail) { return kPairCells<Big5Index>.cell[trail] >= 0; }
template <>
bool LeadInCells<JapaneseStep>(unsigned lead) { return kShiftJIS.row_base[lead] >= 0; }
template <>
bool TrailInCells<JapaneseStep>(unsigned trail) { return kShiftJIS.cell[trail] >= 0; }

// Whether Step may take the byte after b with it: 0xA1 and above for the
// EUC form, the Shift-JIS lead bytes (which take it only when it is a
// trail byte).
template <auto Step>
bool MayLead(unsigned b) {
  if constexpr (Step == JapaneseStep) return kShiftJIS.row_base[b] >= 0;
  return b >= 0xA1;
}

// Fills units with what Step gives: each byte that is a character alone
// whatever follows it, each pair of the cells (the other pairs stay 0: the
// loops take them through Step). Only the cells are visited; the rows of
// the start table are first laid as for a second byte outside the cells.
template <auto Step>
void BuildPairTable(UnitTable table, UnicodePairUnits *units) {
  std::memset(units->pair, 0, sizeof units->pair);
  units->zero_from = 0x100;
  unsigned char leads[256], trails[256];
  unsigned lead_count = 0, trail_count = 0;
  // The start of a character by its first byte when the second is no
  // trail: a byte alone, or 0 for a byte that may lead.
  unsigned short outside[256];
  for (unsigned b = 0; b <= 0xFF; ++b) {
    outside[b] = 0;
    if (!MayLead<Step>(b)) {
      const unsigned char one[1] = {static_cast<unsigned char>(b)};
      Step(one, 0, 1, &outside[b], table);
    } else if (LeadInCells<Step>(b)) {
      leads[lead_count++] = static_cast<unsigned char>(b);
    }
    if (TrailInCells<Step>(b)) trails[trail_count++] = static_cast<unsigned char>(b);
  }
  for (unsigned l = 0; l < lead_count; ++l) {
    const unsigned first = leads[l];
    unsigned short *row = units->pair + (first << 8);
    for (unsigned t = 0; t < trail_count; ++t) {
      const unsigned char two[2] = {static_cast<unsigned char>(first), trails[t]};
      unsigned short u;
      if (Step(two, 0, 2, &u, table) != 2) continue;
      row[trails[t]] = u;
      if (u == 0 && first < units->zero_from) units->zero_from = first;
    }
  }
  // The start table is indexed the other way round.
  for (unsigned second = 0; second <= 0xFF; ++second)
    std::memcpy(units->start + (second << 8), outside, sizeof outside);
  for (unsigned t = 0; t < trail_count; ++t) {
    unsigned short *start = units->start + (trails[t] << 8);
    for (unsigned l = 0; l < lead_count; ++l) start[leads[l]] = units->pair[leads[l] << 8 | trails[t]];
  }
}

template <auto Step>
const UnicodePairUnits &PairsOfMappedTable(int coding, UnitTable table) {
  PairUnitTable &pairs = PairsOfCoding(coding);
  if (!pairs.built || pairs.changes != UnicodeTableChanges) {
    const std::size_t entries = table.entries < PAIR_SOURCE_ENTRIES ? table.entries : PAIR_SOURCE_ENTRIES;
    if (!pairs.built || pairs.source_entries != entries ||
        (entries != 0 && std::memcmp(pairs.source, table.view, 2 * entries) != 0)) {
      BuildPairTable<Step>(table, &pairs.units);
      pairs.source_entries = entries;
      if (entries != 0) std::memcpy(pairs.source, table.view, 2 * entries);
      pairs.built = true;
    }
    pairs.changes = UnicodeTableChanges;
  }
  return pairs.units;
}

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

// What VectorToUnicode does, over 64-byte blocks from i, w while 81 bytes
// of source and 72 units of room are left, with AVX2: the bytes classed
// 32 at a time, and the units placed eight source bytes at a time: the
// bytes that start a character widened and set side by side with one
// shuffle (kWidenKeptBytes), then only the characters of bytes of 0x80 and
// above looked up and stored over theirs. The last shuffle may leave up to
// seven units of 0 behind the block's own; the margins make sure the
// units that follow are always written over them (at least 16 bytes of
// source, so 8 units, and room for them are left after the block).
// Refuses the same blocks as VectorToUnicode.
inline constexpr std::size_t kAvx2SourceMargin = 81;
inline constexpr std::size_t kAvx2RoomMargin = 72;

// The classes of 32 bytes for the AVX2 loops, bit j for byte j: lead
// bytes, trail bytes, bytes of 0x80 and above, bytes from
// UnicodePairUnits::zero_from up (when check_zero) and Big5 bytes 0xFF.
struct ByteClasses32 {
  unsigned lead, trail, high, zero_lead, ff;
};

template <auto Step>
[[gnu::always_inline]] QZ_TARGET_AVX2_BMI inline ByteClasses32 Classify32(__m256i v, bool check_zero,
                                                                           __m256i below_zero_from) {
  const __m256i zero = _mm256_setzero_si256();
  // Bytes as signed numbers less 0x80: 0x80..0xFF are 0..127.
  const __m256i x = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
  __m256i lead, trail;
  unsigned ff_bits = 0;
  if constexpr (kShiftJISForm<Step>) {
    // Leads 0x81..0x9F and 0xE0..0xFC, trails 0x40..0x7E and 0x80..0xFC.
    lead = _mm256_or_si256(
        _mm256_and_si256(_mm256_cmpgt_epi8(x, zero), _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x)),
        _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x5F)),
                         _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7D), x)));
    trail = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)),
                                _mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(-65)),
                                                 _mm256_cmpgt_epi8(_mm256_set1_epi8(0x7D), x)));
  } else {
    lead = _mm256_cmpgt_epi8(x, _mm256_set1_epi8(0x20));  // 0xA1..0xFF
    trail = lead;
    if constexpr (kBig5Form<Step>) {
      // Trails 0x40..0x7E and 0xA1..0xFE; 0xFF neither lead nor trail.
      const __m256i ff = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(0xFF)));
      trail = _mm256_andnot_si256(
          ff, _mm256_or_si256(_mm256_and_si256(_mm256_cmpgt_epi8(x, _mm256_set1_epi8(-65)),
                                               _mm256_cmpgt_epi8(_mm256_set1_epi8(-1), x)),
                              lead));
      ff_bits = static_cast<unsigned>(_mm256_movemask_epi8(ff));
    }
  }
  return {static_cast<unsigned>(_mm256_movemask_epi8(lead)), static_cast<unsigned>(_mm256_movemask_epi8(trail)),
          static_cast<unsigned>(_mm256_movemask_epi8(v)),
          check_zero ? static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(x, below_zero_from))) : 0u,
          ff_bits};
}

template <auto Step>
QZ_TARGET_AVX2_BMI Progress Avx2ToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                                          std::size_t capacity, const UnicodePairUnits &units,
                                          std::size_t i, std::size_t w) {
  const unsigned short *const start_units = units.start;
  const bool check_zero = units.zero_from < 0x100;
  const __m256i below_zero_from = _mm256_set1_epi8(static_cast<char>((units.zero_from - 1) ^ 0x80));
  while (n - i >= kAvx2SourceMargin && capacity - w >= kAvx2RoomMargin) {
    const unsigned char *p = s + i;
    unsigned short *q = d + w;
    __m256i v[2];
    std::uint64_t leads = 0, high = 0, trail_ok = 0;
    unsigned zero_lead = 0, no_lead_ff = 0;
    for (int k = 0; k < 2; ++k) {
      v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * k));
      const ByteClasses32 c = Classify32<Step>(v[k], check_zero, below_zero_from);
      trail_ok |= static_cast<std::uint64_t>(c.trail) << (32 * k);
      leads |= static_cast<std::uint64_t>(c.lead) << (32 * k);
      zero_lead |= c.zero_lead;
      no_lead_ff |= c.ff;
      high |= static_cast<std::uint64_t>(c.high) << (32 * k);
    }
    if (kShiftJISForm<Step> ? high == 0 : leads == 0) {
      for (int k = 0; k < 2; ++k) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(q + 32 * k),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v[k])));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(q + 32 * k + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v[k], 1)));
      }
      i += 64;
      w += 64;
      continue;
    }
    if (zero_lead != 0) break;
    const LeadsAndTrails split = SplitLeads(leads);
    const unsigned carry = static_cast<unsigned>(split.starting_leads >> 63);
    if ((split.starting_leads << 1 & ~trail_ok) != 0 || no_lead_ff != 0) break;
    if (carry != 0 && start_units[p[63] | p[64] << 8] == 0) break;
    const std::uint64_t starts = ~split.trails;
    std::size_t at = 0;
    for (int g = 0; g < 8; ++g) {
      const unsigned mask = static_cast<unsigned>(starts >> (8 * g)) & 0xFF;
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 8 * g));
      const __m128i control = _mm_load_si128(reinterpret_cast<const __m128i *>(kWidenKeptBytes.control[mask]));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(q + at), _mm_shuffle_epi8(bytes, control));
      at += static_cast<unsigned>(std::popcount(mask));
    }
    // The characters whose unit is not their first byte: the pairs, and
    // in Shift-JIS the half-width katakana. The unit of a pair at j goes
    // to j less the pairs before it (each has its second byte before j);
    // with katakana among them, to the number of starts before it.
    std::uint64_t looked_up = split.starting_leads;
    if (!kShiftJISForm<Step> || (starts & high & ~looked_up) == 0) {
      for (unsigned before = 0; looked_up != 0; ++before) {
        const auto j = static_cast<unsigned>(std::countr_zero(looked_up));
        q[j - before] = start_units[Load16LE(p + j)];
        looked_up &= looked_up - 1;
      }
    } else {
      looked_up = starts & high;
      while (looked_up != 0) {
        const auto j = static_cast<unsigned>(std::countr_zero(looked_up));
        const auto index = static_cast<unsigned>(std::popcount(starts & (looked_up ^ (looked_up - 1)))) - 1;
        q[index] = start_units[Load16LE(p + j)];
        looked_up &= looked_up - 1;
      }
    }
    i += 64 + carry;
    w += at;
  }
  return {i, w};
}
#endif

// DBCS2Unicode of 8 to 31 bytes at once with AVX2: the bytes read with
// two loads that overlap (never past s[n - 1]), set in place with zeros
// behind them, classed and placed as a block of Avx2ToUnicode is; the
// units stored exactly (groups that end past the last unit with masked
// stores), so that nothing past them is written. Needs room for n units;
// kRefused, with nothing written, for what a block would refuse. With
// kZeroAfter (room for n + 1 units), the zero unit is written behind the
// units as well, and the units are made in a buffer and copied out with
// it (no masked store, no branch on how many a group keeps), and up to 16
// bytes look their pairs up in eight turns whatever their number. Not used
// for Shift-JIS, whose scalar loop was faster on its 16-byte calls (long
// runs of pairs; 23.7 against 25.2 ns).
inline constexpr std::size_t kAvx2SmallFrom = 8, kAvx2SmallTo = 31;
inline constexpr std::size_t kRefused = ~std::size_t{0};

template <auto Step, bool kZeroAfter = false>
QZ_TARGET_AVX2_BMI std::size_t Avx2SmallToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                                                  const UnicodePairUnits &units) {
  __m128i lo, hi, last;
  if (n >= 16) {
    lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + n - 16));
    hi = _mm_shuffle_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kSlide.bytes + 32 - n)));
  } else {
    last = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(s + n - 8));
    const __m128i moved =
        _mm_shuffle_epi8(last, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kSlide.bytes + 32 + 16 - n)));
    lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(s)), moved);
    hi = _mm_setzero_si128();
  }
  const bool check_zero = units.zero_from < 0x100;
  const ByteClasses32 c = Classify32<Step>(
      _mm256_set_m128i(hi, lo), check_zero, _mm256_set1_epi8(static_cast<char>((units.zero_from - 1) ^ 0x80)));
  if (kShiftJISForm<Step> ? c.high == 0 : c.lead == 0) {
    // Every byte its own unit: the first and the last units widened.
    if (n >= 16) {
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_cvtepu8_epi16(lo));
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + n - 16), _mm256_cvtepu8_epi16(last));
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_cvtepu8_epi16(lo));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d + n - 8), _mm_cvtepu8_epi16(last));
    }
    if constexpr (kZeroAfter) d[n] = 0;
    return n;
  }
  // A lead in the last place has a zero after it, which is no trail.
  const LeadsAndTrails split = SplitLeads(c.lead);
  if (c.zero_lead != 0 || c.ff != 0 || (split.starting_leads << 1 & ~std::uint64_t{c.trail}) != 0) return kRefused;
  const std::uint64_t valid = (std::uint64_t{1} << n) - 1;
  const std::uint64_t starts = ~split.trails & valid;
  const auto count = static_cast<std::size_t>(std::popcount(starts));
  const __m128i groups[4] = {lo, _mm_srli_si128(lo, 8), hi, _mm_srli_si128(hi, 8)};
  // With room for the zero unit as well, the units are made in a buffer
  // whole and copied out with it.
  alignas(16) unsigned short made[kZeroAfter ? 64 : 1];
  unsigned short *const q = kZeroAfter ? made : d;
  std::size_t at = 0;
  for (unsigned g = 0; 8 * g < n; ++g) {
    const unsigned mask = static_cast<unsigned>(starts >> (8 * g)) & 0xFF;
    const auto kept = static_cast<std::size_t>(std::popcount(mask));
    const __m128i placed = _mm_shuffle_epi8(
        groups[g], _mm_load_si128(reinterpret_cast<const __m128i *>(kWidenKeptBytes.control[mask])));
    if constexpr (kZeroAfter) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(q + at), placed);
    } else if (at + 8 <= count) {
      // What it leaves past its own units the next groups write over.
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d + at), placed);
    } else {
      const __m128i pairs = _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(kept / 2)), _mm_setr_epi32(0, 1, 2, 3));
      _mm_maskstore_epi32(reinterpret_cast<int *>(d + at), pairs, placed);
      if (kept % 2 != 0) d[at + kept - 1] = s[8 * g + 31 - static_cast<unsigned>(std::countl_zero(mask))];
    }
    at += kept;
  }
  const unsigned short *const start_units = units.start;
  std::uint64_t looked_up = split.starting_leads;
  if (kZeroAfter && !kShiftJISForm<Step> && n <= 16) {
    // At most eight pairs: eight turns whatever their number, so that no
    // branch depends on it; a turn past the last pair looks up the zeros
    // past the source's copy and writes past the units made.
    alignas(16) unsigned char copy[80] = {};
    _mm_store_si128(reinterpret_cast<__m128i *>(copy), lo);
    looked_up |= std::uint64_t{1} << 63;
    for (unsigned before = 0; before < 8; ++before) {
      const auto j = static_cast<unsigned>(std::countr_zero(looked_up));
      made[j - before] = start_units[Load16LE(copy + j)];
      looked_up &= looked_up - 1;
      looked_up |= std::uint64_t{1} << 63;
    }
  } else if (!kShiftJISForm<Step> || (starts & c.high & ~looked_up) == 0) {
    for (unsigned before = 0; looked_up != 0; ++before) {
      const auto j = static_cast<unsigned>(std::countr_zero(looked_up));
      q[j - before] = start_units[Load16LE(s + j)];
      looked_up &= looked_up - 1;
    }
  } else {
    looked_up = starts & c.high;
    while (looked_up != 0) {
      const auto j = static_cast<unsigned>(std::countr_zero(looked_up));
      const auto index = static_cast<unsigned>(std::popcount(starts & (looked_up ^ (looked_up - 1)))) - 1;
      q[index] = start_units[Load16LE(s + j)];
      looked_up &= looked_up - 1;
    }
  }
  if constexpr (kZeroAfter) {
    q[count] = 0;
    CopyFew(reinterpret_cast<unsigned char *>(d), reinterpret_cast<const unsigned char *>(q),
            2 * static_cast<unsigned>(count + 1));
  }
  return count;
}

// The last kAvx2TailFrom..kAvx2TailTo bytes of s[0..n) from at through
// Avx2ToUnicode as well: copied into a buffer with zeros behind them
// (characters of their own, which are not trail bytes), converted there
// and as many units as the room takes copied out. False, with nothing
// written, when a block was refused before the end of the bytes.
inline constexpr std::size_t kAvx2TailFrom = 32, kAvx2TailTo = 128;

template <auto Step>
QZ_TARGET_AVX2_BMI bool Avx2Tail(const unsigned char *s, std::size_t n, unsigned short *d, std::size_t capacity,
                                 const UnicodePairUnits &units, Progress *at) {
  const std::size_t t = n - at->i;
  alignas(32) unsigned char bytes[160];
  alignas(32) unsigned short out[160];
  for (int k = 0; k < 5; ++k) _mm256_store_si256(reinterpret_cast<__m256i *>(bytes + 32 * k), _mm256_setzero_si256());
  std::memcpy(bytes, s + at->i, t);
  // Blocks at 0 and, past 64 bytes, at 64 or 65.
  const Progress done = Avx2ToUnicode<Step>(bytes, t <= 64 ? 144 : 160, out, 160, units, 0, 0);
  if (done.i < t) return false;
  const std::size_t real = done.w - (done.i - t);
  const std::size_t take = real < capacity - at->w ? real : capacity - at->w;
  std::memcpy(d + at->w, out, 2 * take);
  at->w += take;
  at->i = n;
  return true;
}

// The table way over s[0..n): 64-byte blocks where the CPU has AVX2 or
// SSE2 (up to vector_limit), the scalar loop for the rest (the next 64
// bytes when a block was refused).
template <auto Step>
std::size_t TableToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                           std::size_t capacity, UnitTable table, const UnicodePairUnits &units,
                           int vector_limit = 2) {
  const unsigned short *const pairs = units.pair;
  std::size_t i = 0, w = 0;
#ifdef QZ_X86
  if (vector_limit >= 2 && CpuHasAvx2Bmi()) {
    if (n >= kAvx2SourceMargin && capacity >= kAvx2RoomMargin) {
      while (w < capacity && i < n) {
        const Progress done = Avx2ToUnicode<Step>(s, n, d, capacity, units, i, w);
        const bool moved = done.i != i;
        i = done.i;
        w = done.w;
        if (n - i < kAvx2SourceMargin || capacity - w < kAvx2RoomMargin) break;
        if (!moved) {
          const Progress scalar = ScalarToUnicode<Step>(s, n, i + 64 < n ? i + 64 : n, d, capacity, table, pairs, i, w);
          i = scalar.i;
          w = scalar.w;
        }
      }
    }
    Progress at{i, w};
    if (w < capacity && n - i >= kAvx2TailFrom && n - i <= kAvx2TailTo && Avx2Tail<Step>(s, n, d, capacity, units, &at))
      return at.w;
    if (!kShiftJISForm<Step> && n - i >= kAvx2SmallFrom && n - i <= kAvx2SmallTo && capacity - w >= n - i) {
      const std::size_t k = Avx2SmallToUnicode<Step>(s + i, n - i, d + w, units);
      if (k != kRefused) return w + k;
    }
  } else if (n >= 65 && capacity >= 64 && vector_limit >= 1 && CpuVectorLevel() >= 1) {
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

template <auto Step>
std::size_t MappedTableToUnicode(int coding, const unsigned char *s, std::size_t n,
                                 unsigned short *d, std::size_t capacity) {
  const UnitTable table{UnicodeTableMap.MapView, UnicodeTableMap.MapSize / 2};
  return TableToUnicode<Step>(s, n, d, capacity, table, PairsOfMappedTable<Step>(coding, table));
}

// DBCS2Unicode of 1 to kShortBytes bytes in a coding other than EUC-JIS
// whose table is mapped and whose pair units are built for it, with room
// for a unit a byte: what TableToUnicode gives, without setting up its
// loops: Avx2SmallToUnicode from 8 bytes on where the CPU has it (and the
// coding is not Shift-JIS), the scalar loop for the rest.
inline constexpr std::size_t kShortBytes = kAvx2SmallTo;

#ifdef QZ_X86
// Found when the library is loaded (a call made before that takes the
// scalar loop, as it may), so that the test costs no call.
const bool kShortAvx2 = CpuHasAvx2Bmi();
#endif

// Each writes the zero unit behind the units and returns their number.
template <auto Step>
[[gnu::noinline]] int ShortScalarToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                                           const UnicodePairUnits &units) {
  const UnitTable table{UnicodeTableMap.MapView, UnicodeTableMap.MapSize / 2};
  const std::size_t written = ScalarToUnicode<Step>(s, n, n, d, n, table, units.pair, 0, 0).w;
  d[written] = 0;
  return static_cast<int>(written);
}

#ifdef QZ_X86
template <auto Step>
[[gnu::noinline, gnu::flatten]] QZ_TARGET_AVX2_BMI int ShortAvx2ToUnicode(const unsigned char *s, std::size_t n, unsigned short *d,
                                                            const UnicodePairUnits &units) {
  if (n >= kAvx2SmallFrom) {
    const std::size_t written = Avx2SmallToUnicode<Step, true>(s, n, d, units);
    if (written != kRefused) return static_cast<int>(written);
  }
  return ShortScalarToUnicode<Step>(s, n, d, units);
}
#endif

// GB, Big5 and KS through AVX2 where the CPU has it.
template <auto Step>
int ShortEucToUnicode(const unsigned char *s, std::size_t n, unsigned short *d, const UnicodePairUnits &units) {
#ifdef QZ_X86
  if (kShortAvx2) return ShortAvx2ToUnicode<Step>(s, n, d, units);
#endif
  return ShortScalarToUnicode<Step>(s, n, d, units);
}

int AnyToUnicode(int coding, unsigned char *bytes, int byteCount, unsigned short *units, int unitCapacity);

// (Every call in it a tail call, so that the entry saves no registers.)
inline int ShortToUnicode(int coding, unsigned char *bytes, int byteCount, unsigned short *units, int unitCapacity) {
  const PairUnitTable &pairs = PairsOfCoding(coding);
  if (!pairs.built || pairs.changes != UnicodeTableChanges)
    return AnyToUnicode(coding, bytes, byteCount, units, unitCapacity);
  const auto n = static_cast<std::size_t>(byteCount);
  if (coding == DBCODE_SHIFTJIS) return ShortScalarToUnicode<JapaneseStep>(bytes, n, units, pairs.units);
  if (coding == DBCODE_BIG5) return ShortEucToUnicode<EucStep<Big5Index>>(bytes, n, units, pairs.units);
  return ShortEucToUnicode<EucStep<EucIndex>>(bytes, n, units, pairs.units);
}

// DBCS2Unicode for every call the short way does not take.
[[gnu::noinline]] int AnyToUnicode(int coding, unsigned char *bytes, int byteCount, unsigned short *units,
                                   int unitCapacity) {
  if (bytes == nullptr) byteCount = 0;

  // EUC-JIS is looked up in its Shift-JIS form, rewritten in place. A first
  // byte in the last position has no second byte within the source and is
  // left as it is (the rewriting would otherwise take the byte behind the
  // text, the terminating zero, as its second byte and change it).
  std::size_t length = 0;
  bool cut_lead = false;
  if (coding == DBCODE_EUCJIS && byteCount != 0) {
    length = byteCount < 0 ? ZeroTerminatedLength(bytes) : static_cast<std::size_t>(byteCount);
    std::size_t whole = WholeUnitsLength(bytes, length, [](unsigned char b) { return b >= 0xA1; });
    cut_lead = whole < length;
    Conv_EUC_To_ShiftJIS_Str(bytes, bytes + whole);
  }

  int written = 0;
  if (!Conv_SelectUnicodeTable(coding, CODING_TO_UNICODE)) {
    if (unitCapacity > 0 && byteCount != 0) {
      written = qz::platform::MultiByteToUtf16(Conv_CodePageOfCoding(coding), bytes, byteCount,
                                                units, unitCapacity);
      if (written < 0) written = 0;
      if (byteCount < 0 && written > 0 && units[written - 1] == 0) --written;
    }
  } else if (unitCapacity > 0 && byteCount != 0) {
    // The source's length: the count, or the bytes before the zero (for
    // EUC-JIS, of the rewritten text, where an invalid pair may have
    // become a zero byte that now ends it).
    if (byteCount >= 0) {
      length = static_cast<std::size_t>(byteCount);
    } else {
      std::size_t zero = ZeroTerminatedLength(bytes);
      if (zero < length) cut_lead = false;
      length = zero;
    }
    if (cut_lead) --length;
    const auto capacity = static_cast<std::size_t>(unitCapacity);
    std::size_t n;
    if (coding == DBCODE_EUCJIS || coding == DBCODE_SHIFTJIS)
      n = MappedTableToUnicode<JapaneseStep>(coding, bytes, length, units, capacity);
    else if (coding == DBCODE_BIG5)
      n = MappedTableToUnicode<EucStep<Big5Index>>(coding, bytes, length, units, capacity);
    else
      n = MappedTableToUnicode<EucStep<EucIndex>>(coding, bytes, length, units, capacity);
    if (cut_lead && n < capacity) units[n++] = UNICODE_NO_UNIT;
    written = static_cast<int>(n);
  }
  units[written] = 0;
  return written;
}

}  // namespace

void BuildPairUnits(int coding, const unsigned char *view, std::size_t entries, UnicodePairUnits *units) {
  const UnitTable table{view, entries};
  if (coding == DBCODE_EUCJIS || coding == DBCODE_SHIFTJIS)
    BuildPairTable<JapaneseStep>(table, units);
  else if (coding == DBCODE_BIG5)
    BuildPairTable<EucStep<Big5Index>>(table, units);
  else
    BuildPairTable<EucStep<EucIndex>>(table, units);
}

std::size_t ToUnicodeWithTable(int coding, const unsigned char *s, std::size_t n, unsigned short *d,
                               std::size_t capacity, const unsigned char *view, std::size_t entries,
                               const UnicodePairUnits &units, int vector_limit) {
  const UnitTable table{view, entries};
  if (coding == DBCODE_EUCJIS || coding == DBCODE_SHIFTJIS)
    return TableToUnicode<JapaneseStep>(s, n, d, capacity, table, units, vector_limit);
  if (coding == DBCODE_BIG5)
    return TableToUnicode<EucStep<Big5Index>>(s, n, d, capacity, table, units, vector_limit);
  return TableToUnicode<EucStep<EucIndex>>(s, n, d, capacity, table, units, vector_limit);
}

}  // namespace qz

using namespace qz;

extern "C" {

int QZ_STDCALL DBCS2Unicode(int coding, unsigned char *bytes, int byteCount,
                            unsigned short *units, int unitCapacity) {
  // The destination holds unitCapacity units and the zero unit; with a
  // negative capacity there is no room at all.
  if (units == nullptr || unitCapacity < 0) return 0;
  // A short call in the coding and direction mapped, with room for all of
  // it, goes without setting up the loops.
  if (bytes != nullptr && byteCount > 0 && static_cast<std::size_t>(byteCount) <= kShortBytes &&
      byteCount <= unitCapacity && coding == UnicodeTableCoding && UnicodeTableDirection == CODING_TO_UNICODE &&
      coding != DBCODE_EUCJIS)
    return ShortToUnicode(coding, bytes, byteCount, units, unitCapacity);
  return AnyToUnicode(coding, bytes, byteCount, units, unitCapacity);
}

}  // extern "C"
