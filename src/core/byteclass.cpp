// Byte classes and validity in the current coding, by the ranges of
// core/codespace.h. An unknown coding is given the EUC lead and trail
// ranges, so every caller sees one answer. The whole int is compared:
// values outside 0..255 never qualify.
#include "core/codespace.h"
#include "core/coding.h"

using namespace qz;

extern "C" {

int IsDBCS1stByte(int b) {
  return CurrentDBCoding == DBCODE_SHIFTJIS ? IsSjisLead(b) : IsEucByte(b);
}

int IsDBCS2ndByte(int b) {
  switch (CurrentDBCoding) {
    case DBCODE_BIG5:
      return IsBig5Trail(b);
    case DBCODE_SHIFTJIS:
      return IsSjisTrail(b);
    default:
      return IsEucByte(b);
  }
}

int IsDBCSValid(int lead, int trail) {
  return IsDBCS1stByte(lead) && IsDBCS2ndByte(trail);
}

int IsHanziValid(int lead, int trail) {
  int first_ideograph_lead = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD);
  return IsDBCSValid(lead, trail) && lead >= first_ideograph_lead;
}

int IsDBCString(const char *s, int len) {
  if (s == nullptr || len == 0) return 0;
  const auto *p = reinterpret_cast<const unsigned char *>(s);
  if (len > 0) {
    for (int i = 0; i < len; ++i)
      if (p[i] >= 0x80) return 1;
    return 0;
  }
  for (; *p != 0; ++p)
    if (*p >= 0x80) return 1;
  return 0;
}

int IsDBCStringW(const unsigned short *v, int count) {
  if (v == nullptr || count == 0) return 0;
  if (count > 0) {
    for (int i = 0; i + 1 < count; ++i)
      if (IsDBCSValid(v[i], v[i + 1])) return 1;
    return 0;
  }
  // Each nonzero unit is paired with the one after it, which may be the
  // terminating zero (and that pair never passes).
  for (; *v != 0; ++v)
    if (IsDBCSValid(v[0], v[1])) return 1;
  return 0;
}

}  // extern "C"
