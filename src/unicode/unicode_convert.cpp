// DBCS2Unicode and Unicode2DBCS: the double-byte codings to UTF-16 and
// back, through the mapped table of the coding and direction when there is
// one, through the platform's code-page conversion when there is not.
//
// Both Japanese codings go through Shift-JIS: EUC-JIS text is rewritten
// to Shift-JIS in place before it is looked up, and output is made in
// Shift-JIS and then rewritten to EUC-JIS. The "JS" coding -> UTF-16 file
// is indexed by the Shift-JIS form, IndexShiftJIS with first row 0:
//   index = 188 * row(lead) + cell(trail)
//   row  = lead - 0x81 (0x81..0x9F), lead - 0xC1 (0xE0..0xFC)
//   cell = trail - 0x40 (0x40..0x7E), trail - 0x41 (0x80..0xFC)
// which is 94 * (JIS row - 1) + (JIS cell - 1) for JIS X 0208, the layout
// of the GB and KS files.
//
// Behind the output of Unicode2DBCS come three bytes: a zero, the coding
// mark (the coding id when the table converted the text and no unit of
// 0xA1..0xFF, for Shift-JIS 0x81..0xFF, was met; else 0) and 0xFF.
#include "unicode/unicode_convert.h"

#include <cstddef>

#include "platform/platform.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

namespace {

bool IsShiftJISLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsShiftJISTrail(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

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

// The source bytes of DBCS2Unicode: count bytes, or up to the zero byte.
struct ByteSource {
  const unsigned char *p;
  int count;  // negative: zero-terminated
  bool Has(std::size_t i) const {
    return count < 0 ? p[i] != 0 : i < static_cast<std::size_t>(count);
  }
};

// The table way of the GB, Big5 and KS codings. A byte of 0xA1 or more
// starts a character with the byte after it; every other byte is its own
// unit. A first byte with nothing after it in the source yields U+FFFD.
int TableToUnicode(int coding, ByteSource src, unsigned short *units, int capacity) {
  int written = 0;
  std::size_t i = 0;
  while (written < capacity && src.Has(i)) {
    unsigned b = src.p[i];
    unsigned short unit;
    if (b < 0xA1) {
      unit = static_cast<unsigned short>(b);
      i += 1;
    } else if (!src.Has(i + 1)) {
      unit = UNICODE_NO_UNIT;
      i += 1;
    } else {
      unit = UnicodeTableUnit(Conv_IndexOfCoding(coding, static_cast<int>(b), src.p[i + 1], 0xA1));
      i += 2;
    }
    units[written++] = unit;
  }
  return written;
}

// The table way of the Japanese codings, over Shift-JIS. 0x81..0x9F and
// 0xE0..0xFC start a character when a trail byte (0x40..0x7E, 0x80..0xFC)
// follows; such a first byte without one yields U+FFFD by itself, and the
// byte after it is converted in its own turn. The half-width katakana
// 0xA1..0xDF are U+FF61..U+FF9F; every other byte is its own unit.
int TableToUnicodeJapanese(ByteSource src, unsigned short *units, int capacity) {
  int written = 0;
  std::size_t i = 0;
  while (written < capacity && src.Has(i)) {
    unsigned b = src.p[i];
    unsigned short unit;
    if (IsShiftJISLead(b)) {
      if (src.Has(i + 1) && IsShiftJISTrail(src.p[i + 1])) {
        unit = UnicodeTableUnit(IndexShiftJIS(static_cast<int>(b), src.p[i + 1], 0));
        i += 2;
      } else {
        unit = UNICODE_NO_UNIT;
        i += 1;
      }
    } else if (b >= 0xA1 && b <= 0xDF) {
      unit = static_cast<unsigned short>(0xFF61 + (b - 0xA1));
      i += 1;
    } else {
      unit = static_cast<unsigned short>(b);
      i += 1;
    }
    units[written++] = unit;
  }
  return written;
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

// Shift-JIS output of the ANSI way: a space behind a byte of 0x81..0x9F
// or 0xEF..0xFF becomes 0xA0.
void MarkSpacesAfterLeads(unsigned char *bytes, int length) {
  for (int i = 0; i < length; ++i) {
    unsigned b = bytes[i];
    if (((b >= 0x81 && b <= 0x9F) || b >= 0xEF) && i + 1 < length && bytes[i + 1] == 0x20) {
      bytes[i + 1] = 0xA0;
      ++i;
    }
  }
}

}  // namespace

int Conv_UseUnicodeTable(const unsigned short *units, int count) {
  bool wide = false;
  for (int i = 0; i < count; ++i) {
    if (units[i] > 0x21FF) return 1;
    if (units[i] >= 0x100) wide = true;
  }
  return wide ? 0 : 1;
}

extern "C" {

int QZ_STDCALL DBCS2Unicode(int coding, unsigned char *bytes, int byteCount,
                            unsigned short *units, int unitCapacity) {
  // The destination holds unitCapacity units and the zero unit; with a
  // negative capacity there is no room at all.
  if (units == nullptr || unitCapacity < 0) return 0;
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
  if (!Conv_SelectUnicodeTable(coding, UNICODE_TO_UNICODE)) {
    if (unitCapacity > 0 && byteCount != 0) {
      written = qz::platform::MultiByteToUtf16(Conv_CodePageOfCoding(coding), bytes, byteCount,
                                                units, unitCapacity);
      if (written < 0) written = 0;
      if (byteCount < 0 && written > 0 && units[written - 1] == 0) --written;
    }
  } else if (coding == DBCODE_EUCJIS || coding == DBCODE_SHIFTJIS) {
    ByteSource src{bytes, byteCount};
    if (cut_lead) src = {bytes, static_cast<int>(length - 1)};
    written = TableToUnicodeJapanese(src, units, unitCapacity);
    if (cut_lead && written < unitCapacity) units[written++] = UNICODE_NO_UNIT;
  } else {
    written = TableToUnicode(coding, ByteSource{bytes, byteCount}, units, unitCapacity);
  }
  units[written] = 0;
  return written;
}

int QZ_STDCALL Unicode2DBCS(int coding, const unsigned short *units, int unitCount,
                            unsigned char *bytes, int byteSize) {
  // The destination holds byteSize bytes and the three bytes behind them;
  // a negative size leaves no room for them.
  if (bytes == nullptr || byteSize < 0) return 0;
  if (units == nullptr) unitCount = 0;

  int mark = 0;
  int length = 0;
  if (!Conv_UseUnicodeTable(units, unitCount)) {
    length = PlatformFromUnicode(qz::platform::AnsiCodePage(), units, unitCount, bytes, byteSize);
    if (coding == DBCODE_SHIFTJIS) MarkSpacesAfterLeads(bytes, length);
  } else if (!Conv_SelectUnicodeTable(coding, UNICODE_FROM_UNICODE)) {
    length = PlatformFromUnicode(Conv_CodePageOfCoding(coding), units, unitCount, bytes, byteSize);
  } else {
    mark = coding;
    const bool sjis = coding == DBCODE_SHIFTJIS;
    const unsigned high = sjis ? 0x80 : 0xA0;
    const std::size_t n =
        unitCount < 0 ? ~std::size_t{0} : static_cast<std::size_t>(unitCount);
    for (std::size_t i = 0; i < n && length < byteSize - 2; ++i) {
      unsigned u = units[i];
      if (unitCount < 0 && u == 0) break;
      if (u >= 0x100) {
        unsigned char first, second;
        UnicodeTableBytes(u, &first, &second);
        bytes[length++] = first;
        if (second != 0) bytes[length++] = second;
        continue;
      }
      unsigned char b = static_cast<unsigned char>(u);
      if (sjis && u == 0x20 && i > 0) {
        unsigned prev = units[i - 1];
        if ((prev >= 0x81 && prev <= 0x9F) || prev >= 0xEF) b = 0xA0;
      }
      bytes[length++] = b;
      if (u > high) mark = 0;
    }
  }
  bytes[length] = 0;
  if (coding == DBCODE_EUCJIS) {
    // Rewritten to EUC in place; a first byte in the last position stays,
    // so that the terminating zero is never taken as its second byte.
    auto whole = WholeUnitsLength(bytes, static_cast<std::size_t>(length), [](unsigned char b) {
      return (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
    });
    Conv_ShiftJIS_To_EUC_Str(bytes, bytes + whole);
  }
  bytes[length + 1] = static_cast<unsigned char>(mark);
  bytes[length + 2] = 0xFF;
  return length;
}

}  // extern "C"
