// Stepping through mixed single/double-byte text by whole characters.
//
// Forward steps need only the lead-byte test. Backward steps decide from the
// last two bytes where the coding allows it; Big5 and Shift-JIS trail bytes
// can look like single characters, so there a backward step may rescan
// forward from the nearest byte of 0x20 or less, which never is a trail byte
// in any coding and so always begins a character.
#include "core/coding.h"

namespace qz {

namespace {

// Finds the start of the last character before cur when the last two bytes
// do not decide: rescan forward from a byte that can only stand alone.
// is_lead classes bytes for the forward scan.
template <typename LeadTest>
const unsigned char *Resynchronise(const unsigned char *q, const unsigned char *r,
                                   const unsigned char *begin, LeadTest is_lead) {
  const unsigned char *p = r;
  while (p > begin && *p > 0x20) --p;
  if (p > q) return r;
  while (p < q) p += is_lead(*p) ? 2 : 1;
  return p == q ? q : r;
}

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

const unsigned char *DBCSNext(const unsigned char *p) {
  return p + (IsDBCS1stByte(*p) ? 2 : 1);
}

int DBCSNextChar(const unsigned char *s, int pos) {
  return pos + (IsDBCS1stByte(s[pos]) ? 2 : 1);
}

const unsigned char *DBCSPrev(const unsigned char *cur, const unsigned char *begin) {
  if (begin + 1 >= cur) return begin;
  const unsigned char *q = cur - 2;
  const unsigned char *r = cur - 1;
  if (CurrentDBCoding == DBCODE_SHIFTJIS) {
    if (!IsDBCS1stByte(*q)) return r;
    if (*r >= 0x80) return q;
    return Resynchronise(q, r, begin, [](unsigned char b) { return IsDBCS1stByte(b) != 0; });
  }
  if (*q <= 0xA0) return r;
  if (*r > 0xA0) return q;
  if (CurrentDBCoding == DBCODE_BIG5)
    return Resynchronise(q, r, begin, [](unsigned char b) { return b > 0xA0; });
  return r;
}

int DBCSPrevChar(const unsigned char *s, int pos) {
  return static_cast<int>(DBCSPrev(s + pos, s) - s);
}

int IsDBCursorChar(const unsigned char *s, int pos) {
  if (pos <= 0) return 1;
  const unsigned char *end = s + pos;
  const unsigned char *p = end;
  while (p > s && *p > 0x20) --p;
  for (;;) {
    if (p == end) return 1;
    p += IsDBCS1stByte(*p) ? 2 : 1;
    if (p > end) return 0;
  }
}

}  // extern "C"
