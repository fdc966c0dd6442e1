// Unicode2DBCS: UTF-16 to the double-byte codings, through the mapped
// table of the coding when there is one and the units call for it, through
// the platform's code-page conversion when not (unicode_convert.cpp goes
// the other way).
//
// Output for both Japanese codings is made in Shift-JIS (the "JS" table
// holds Shift-JIS) and then rewritten to EUC-JIS in place.
//
// Behind the output come three bytes: a zero, the coding mark (the coding
// id when the table converted the text and no unit of 0xA1..0xFF, for
// Shift-JIS 0x81..0xFF, was met; else 0) and 0xFF.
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
#include "unicode/unicode_convert.h"
#include "unicode/narrow_units.h"
#include "unicode/unicode_table.h"

namespace qz {

namespace {

// How far a loop came: units read, bytes written.
struct Progress {
  std::size_t i, w;
};

// Shift-JIS output: a space behind a unit or byte of 0x81..0x9F or 0xEF
// and above is written 0xA0.
constexpr bool TakesSpaceMark(unsigned b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xEF; }

// Copies the units below 0x80 at units[0..n) as bytes, eight a turn
// while eight are left and all eight are below 0x80; returns how many and
// adds them to *w. Each eight go in two 32-bit stores, narrowed in 64-bit
// words.
std::size_t AsciiUnitsToBytes(const unsigned short *units, std::size_t n, unsigned char *bytes,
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

// The table way over the mapped table; a negative count stops at the zero
// unit.
int TableFromUnicode(int coding, const unsigned short *units, int count, unsigned char *bytes,
                     int size, int *length) {
  std::size_t n = 0;
  if (count >= 0) {
    n = static_cast<std::size_t>(count);
  } else {
    while (units[n] != 0) ++n;
  }
  return FromUnicodeWithTable(coding, units, n, bytes, size, length, UnicodeTableMap.MapView,
                              UnicodeTableMap.MapSize / 2);
}

// The platform's conversion into at most size bytes; a negative count
// stops at the zero unit, which is converted but not counted.
int PlatformFromUnicode(int codePage, const unsigned short *units, int count, unsigned char *bytes,
                        int size) {
  if (size <= 0 || count == 0) return 0;
  int n = qz::platform::Utf16ToMultiByte(codePage, units, count, bytes, size);
  if (n < 0) n = 0;
  if (count < 0 && n > 0 && bytes[n - 1] == 0) --n;
  return n;
}

// Shift-JIS output of the ANSI way: a space behind a byte that takes the
// mark becomes 0xA0.
void MarkSpacesAfterLeads(unsigned char *bytes, int length) {
  for (int i = 0; i < length; ++i) {
    if (TakesSpaceMark(bytes[i]) && i + 1 < length && bytes[i + 1] == 0x20) {
      bytes[i + 1] = 0xA0;
      ++i;
    }
  }
}


#ifdef QZ_X86
// The Shift-JIS space rule on eight lanes: e with 0xA0 in each lane whose
// unit u is a space behind a unit prev that takes the mark
// (TakesSpaceMark: 0x81..0x9F or 0xEF and above).
QZ_AVX2_HELPER inline __m128i MarkSpaces8(__m128i e, __m128i u, __m128i prev) {
  const __m128i from81 = _mm_sub_epi16(prev, _mm_set1_epi16(0x81));
  const __m128i takes = _mm_or_si128(_mm_cmpeq_epi16(_mm_min_epu16(from81, _mm_set1_epi16(0x9F - 0x81)), from81),
                                     _mm_cmpeq_epi16(_mm_max_epu16(prev, _mm_set1_epi16(0xEF)), prev));
  const __m128i space = _mm_and_si128(_mm_cmpeq_epi16(u, _mm_set1_epi16(0x20)), takes);
  return _mm_blendv_epi8(e, _mm_set1_epi16(0xA0), space);
}

// The lanes of u below 0x100 and above high (those that clear the coding
// mark), as a lane mask; above_high holds high + 1 in each lane.
QZ_AVX2_HELPER inline __m128i NarrowAboveHigh8(__m128i u, __m128i narrow, __m128i above_high) {
  return _mm_and_si128(narrow, _mm_cmpeq_epi16(_mm_max_epu16(u, above_high), u));
}

// The table way eight units a turn (unicode/narrow_units.h) while a whole
// block of output fits below limit: each unit's entry (a full table, 65536
// entries), or the unit itself below 0x100; for Shift-JIS a space behind a
// unit that takes the mark becomes 0xA0 (a lane compare with the units
// shifted by one). Units below 0x100 above high clear *mark. Returns where
// it stopped, always at a unit the scalar loop may go on from.
template <bool kShiftJIS>
QZ_TARGET_AVX2 Progress TableFromUnicodeAvx2(const unsigned short *units, std::size_t n, std::size_t i,
                                             unsigned char *bytes, std::size_t w, std::size_t limit,
                                             const unsigned char *view, unsigned high, int *mark) {
  const __m128i wide_from = _mm_set1_epi16(static_cast<short>(0xFF00));
  const __m128i above_high = _mm_set1_epi16(static_cast<short>(high + 1));
  __m128i narrow_high = _mm_setzero_si128();
  PendingBlock pending{};
  bool have = false;
  while (i + 8 <= n && w + 16 <= limit) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i));
    const __m128i narrow = _mm_cmpeq_epi16(_mm_and_si128(u, wide_from), _mm_setzero_si128());
    __m128i e = _mm_blendv_epi8(LookUp8(view, reinterpret_cast<const unsigned char *>(units + i)), u, narrow);
    narrow_high = _mm_or_si128(narrow_high, NarrowAboveHigh8(u, narrow, above_high));
    if constexpr (kShiftJIS) {
      // (The first unit of the text has none before it: a 0 in its place.)
      const __m128i prev = i > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + i - 1))
                                 : _mm_slli_si128(u, 2);
      e = MarkSpaces8(e, u, prev);
    }
    const unsigned m = WideLanes(e);
    if (have) _mm_storeu_si128(reinterpret_cast<__m128i *>(pending.at), pending.bytes);
    pending = {PackLanes(e, m, kPackLowFirst), bytes + w, 8u + static_cast<unsigned>(std::popcount(m))};
    have = true;
    w += pending.length;
    i += 8;
  }
  if (have) FinishBlock(pending);
  if (_mm_movemask_epi8(narrow_high) != 0) *mark = 0;
  return {i, w};
}

// Unicode2DBCS of 1 to kShortUnits units with AVX2, in a coding other than
// EUC-JIS whose full table is mapped, when the output takes every unit
// (2 * n + 2 bytes or more): the units read with two loads that overlap
// (never past units[n - 1]; fewer than eight copied into a block of
// zeros), the ANSI-way test (Conv_UseUnicodeTable) made on them, then both
// blocks of eight converted as TableFromUnicodeAvx2 converts one (the
// zeros behind the units become zero bytes behind the text), packed in a
// buffer with the three bytes that follow the text and copied out
// exactly. No branch on what the units are. Units that go the ANSI way
// go on through AnyFromUnicode.
inline constexpr std::size_t kShortUnits = 16;

// Whether the short way runs here, found when the library is loaded (a
// call made before that goes the general way, as it may), so that the
// test costs the entry no call to save registers around.
const bool kShortFromUnicode = CpuVectorLevel() >= 2;

int AnyFromUnicode(int coding, const unsigned short *units, int unitCount, unsigned char *bytes, int byteSize);

template <bool kShiftJIS>
QZ_TARGET_AVX2 int ShortFromUnicodeAvx2(int coding, const unsigned short *units, int unitCount,
                                        unsigned char *bytes, int byteSize) {
  const auto n = static_cast<std::size_t>(unitCount);
  const unsigned char *const view = UnicodeTableMap.MapView;
  const auto *raw = reinterpret_cast<const unsigned char *>(units);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide_from = _mm_set1_epi16(static_cast<short>(0xFF00));
  __m128i lo, hi;
  if (n >= 8) {
    lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(raw + 2 * n - 16));
    hi = _mm_shuffle_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i *>(kSlide.bytes + 32 - 2 * n)));
  } else {
    alignas(16) unsigned short few[8] = {};
    std::memcpy(few, units, 2 * n);
    lo = _mm_load_si128(reinterpret_cast<const __m128i *>(few));
    hi = zero;
  }
  const __m128i top = _mm_max_epu16(lo, hi);
  const bool above_21ff = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(top, _mm_set1_epi16(0x21FF)), zero)) != 0xFFFF;
  const bool wide = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(top, wide_from), zero)) != 0xFFFF;
  if (wide && !above_21ff) return AnyFromUnicode(coding, units, unitCount, bytes, byteSize);
  alignas(16) unsigned short block[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(block), lo);
  _mm_store_si128(reinterpret_cast<__m128i *>(block + 8), hi);
  const __m128i narrow_lo = _mm_cmpeq_epi16(_mm_and_si128(lo, wide_from), zero);
  const __m128i narrow_hi = _mm_cmpeq_epi16(_mm_and_si128(hi, wide_from), zero);
  __m128i e_lo = _mm_blendv_epi8(LookUp8(view, reinterpret_cast<const unsigned char *>(block)), lo, narrow_lo);
  __m128i e_hi = _mm_blendv_epi8(LookUp8(view, reinterpret_cast<const unsigned char *>(block + 8)), hi, narrow_hi);
  if constexpr (kShiftJIS) {
    e_lo = MarkSpaces8(e_lo, lo, _mm_slli_si128(lo, 2));
    e_hi = MarkSpaces8(e_hi, hi, _mm_alignr_epi8(hi, lo, 14));
  }
  const __m128i above_high = _mm_set1_epi16(kShiftJIS ? 0x81 : 0xA1);
  const bool clears_mark = _mm_movemask_epi8(_mm_or_si128(NarrowAboveHigh8(lo, narrow_lo, above_high),
                                                          NarrowAboveHigh8(hi, narrow_hi, above_high))) != 0;
  const unsigned m_lo = WideLanes(e_lo), m_hi = WideLanes(e_hi);
  const unsigned length_lo = 8 + static_cast<unsigned>(std::popcount(m_lo));
  const auto length = static_cast<unsigned>(n) + static_cast<unsigned>(std::popcount(m_lo) + std::popcount(m_hi));
  alignas(16) unsigned char out[48];
  _mm_store_si128(reinterpret_cast<__m128i *>(out), PackLanes(e_lo, m_lo, kPackLowFirst));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + length_lo), PackLanes(e_hi, m_hi, kPackLowFirst));
  out[length] = 0;
  out[length + 1] = static_cast<unsigned char>(clears_mark ? 0 : coding);
  out[length + 2] = 0xFF;
  CopyFew(bytes, out, length + 3);
  return static_cast<int>(length);
}
#endif

}  // namespace

// The table way from Unicode: units[0..n) into bytes while fewer than
// size - 2 bytes are written; a double-byte character is never split and
// may take the output to size - 1. Sets *length and returns the coding
// mark. (A form without a branch on each unit's kind, the table's entry
// or the unit itself chosen by a conditional move, measured a quarter
// slower on real text: the branch is well predicted within runs.)
int FromUnicodeWithTable(int coding, const unsigned short *units, std::size_t n, unsigned char *bytes,
                         int size, int *length, const unsigned char *view, std::size_t entries) {
  const bool sjis = coding == DBCODE_SHIFTJIS;
  const unsigned high = sjis ? 0x80 : 0xA0;
  const std::size_t limit = size > 2 ? static_cast<std::size_t>(size - 2) : 0;
  int mark = coding;
  std::size_t i = 0, w = 0;
#ifdef QZ_X86
  if (entries >= 0x10000 && n >= 16 && CpuVectorLevel() >= 2) {
    const Progress done = sjis ? TableFromUnicodeAvx2<true>(units, n, 0, bytes, 0, limit, view, high, &mark)
                               : TableFromUnicodeAvx2<false>(units, n, 0, bytes, 0, limit, view, high, &mark);
    i = done.i;
    w = done.w;
  }
#endif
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

int Conv_UseUnicodeTable(const unsigned short *units, int count) {
  bool wide = false;
  for (int i = 0; i < count; ++i) {
    if (units[i] > 0x21FF) return 1;
    if (units[i] >= 0x100) wide = true;
  }
  return wide ? 0 : 1;
}

namespace {

// Unicode2DBCS for every call the short way does not take.
[[gnu::noinline]] int AnyFromUnicode(int coding, const unsigned short *units, int unitCount, unsigned char *bytes,
                                     int byteSize) {
  if (units == nullptr) unitCount = 0;
  int mark = 0;
  int length = 0;
  if (!Conv_UseUnicodeTable(units, unitCount)) {
    length = PlatformFromUnicode(qz::platform::AnsiCodePage(), units, unitCount, bytes, byteSize);
    if (coding == DBCODE_SHIFTJIS) MarkSpacesAfterLeads(bytes, length);
  } else if (!Conv_SelectUnicodeTable(coding, UNICODE_TO_CODING)) {
    length = PlatformFromUnicode(Conv_CodePageOfCoding(coding), units, unitCount, bytes, byteSize);
  } else {
    mark = TableFromUnicode(coding, units, unitCount, bytes, byteSize, &length);
  }
  bytes[length] = 0;
  if (coding == DBCODE_EUCJIS) {
    // Rewritten to EUC in place; a first byte in the last position stays,
    // so that the terminating zero is never taken as its second byte.
    auto whole = WholeUnitsLength(bytes, static_cast<std::size_t>(length),
                                  [](unsigned char b) { return IsSjisUnitStart(b); });
    Conv_ShiftJIS_To_EUC_Str(bytes, bytes + whole);
  }
  bytes[length + 1] = static_cast<unsigned char>(mark);
  bytes[length + 2] = 0xFF;
  return length;
}

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

int QZ_STDCALL Unicode2DBCS(int coding, const unsigned short *units, int unitCount,
                            unsigned char *bytes, int byteSize) {
  // The destination holds byteSize bytes and the three bytes behind them;
  // a negative size leaves no room for them.
  if (bytes == nullptr || byteSize < 0) return 0;
#ifdef QZ_X86
  // A short call in the coding and direction mapped, with room for all of
  // it, goes without setting up the loops (the ANSI-way test is made
  // there too).
  if (units != nullptr && unitCount > 0 && static_cast<std::size_t>(unitCount) <= kShortUnits &&
      byteSize >= 2 * unitCount + 2 && coding == UnicodeTableCoding &&
      UnicodeTableDirection == UNICODE_TO_CODING && coding != DBCODE_EUCJIS &&
      UnicodeTableMap.MapSize >= 2 * 0x10000 && kShortFromUnicode) {
    if (coding == DBCODE_SHIFTJIS) return ShortFromUnicodeAvx2<true>(coding, units, unitCount, bytes, byteSize);
    return ShortFromUnicodeAvx2<false>(coding, units, unitCount, bytes, byteSize);
  }
#endif
  return AnyFromUnicode(coding, units, unitCount, bytes, byteSize);
}

}  // extern "C"
