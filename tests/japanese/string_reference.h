// The Shift-JIS <-> EUC string conversions one character at a time through
// the character routines: the reference that the fast string loops are held
// to, by tests/japanese/japanese_internal_test.cpp and fuzz/fuzz_japanese.cpp.
//
// Converts t[0, n) in place, t[n] standing at the end position. A byte that
// opens a unit takes the next byte as its second: EUC 0xA1 and above,
// Shift-JIS 0x81..0x9F and 0xE0..0xFF, where 0xF0..0xFF and the byte after
// them become "??". A unit begun in the last position takes the byte at the
// end position, unless that is the terminating zero: then its first byte
// stays (or becomes "?").
#pragma once

#include <cstddef>
#include <vector>

#include "qzdbcs32.h"

inline void ReferenceStringConversion(std::vector<unsigned char> &t, std::size_t n, bool to_euc) {
  for (std::size_t i = 0; i < n;) {
    const int b = t[i];
    const bool pair = to_euc ? (b >= 0x81 && b <= 0x9F) || b >= 0xE0 : b >= 0xA1;
    if (!pair) {
      ++i;
      continue;
    }
    const bool lone = i + 1 == n && t[n] == 0;
    if (to_euc && b >= 0xF0) {
      t[i] = '?';
      if (!lone) t[i + 1] = '?';
    } else if (!lone) {
      int l = t[i], tr = t[i + 1];
      if (to_euc)
        Conv_ShiftJIS_To_EUC_Char(&l, &tr);
      else
        Conv_EUC_To_ShiftJIS_Char(&l, &tr);
      t[i] = static_cast<unsigned char>(l);
      t[i + 1] = static_cast<unsigned char>(tr);
    }
    i += 2;
  }
}
