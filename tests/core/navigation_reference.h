// The backward step and the boundary test written out plainly, one rule a
// line in the order the library's documentation gives them, over offsets
// rather than pointers: the reference the fuzz target compares the
// library's routines with, beside the forward walk from the start.
#pragma once

#include <cstddef>
#include <vector>

#include "qzdbcs32.h"

namespace navigation_reference {

// Offset of the character before offset cur (begin 0), with is_lead the
// current coding's lead test.
template <typename LeadTest>
int Prev(const unsigned char *s, int cur, int coding, LeadTest is_lead) {
  if (cur <= 1) return 0;
  const int q = cur - 2, r = cur - 1;
  bool resync = false;
  bool big5_leads = false;
  if (coding == DBCODE_SHIFTJIS) {
    if (!is_lead(s[q])) return r;
    if (s[r] >= 0x80) return q;
    resync = true;
  } else {
    if (s[q] <= 0xA0) return r;
    if (s[r] > 0xA0) return q;
    if (coding != DBCODE_BIG5) return r;
    resync = true;
    big5_leads = true;
  }
  if (!resync) return r;
  int p = r;
  while (p > 0 && s[p] > 0x20) --p;
  if (p > q) return r;
  while (p < q) p += (big5_leads ? s[p] > 0xA0 : is_lead(s[p])) ? 2 : 1;
  return p == q ? q : r;
}

// 1 when offset pos is a character boundary by the rescan from the last
// byte of 0x20 or less at or before pos (or the start).
template <typename LeadTest>
int IsBoundary(const unsigned char *s, int pos, LeadTest is_lead) {
  if (pos <= 0) return 1;
  int p = pos;
  while (p > 0 && s[p] > 0x20) --p;
  while (p < pos) p += is_lead(s[p]) ? 2 : 1;
  return p == pos ? 1 : 0;
}

// The character boundaries met walking forward from offset 0 over n bytes
// (a lead byte takes the next byte along, whatever it is): boundary[i] for
// i in [0, n + 1].
template <typename LeadTest>
std::vector<bool> ForwardBoundaries(const unsigned char *s, int n, LeadTest is_lead) {
  std::vector<bool> boundary(static_cast<std::size_t>(n) + 2, false);
  int p = 0;
  while (p <= n) {
    boundary[static_cast<std::size_t>(p)] = true;
    if (p == n) break;
    p += is_lead(s[p]) ? 2 : 1;
  }
  return boundary;
}

}  // namespace navigation_reference
