// Byte classes and validity in the current coding.
//
// Lead bytes: Shift-JIS 0x81..0x9F and 0xE0..0xEF; every other coding
// (and any unknown id) 0xA1..0xFE.
// Trail bytes: EUC codings 0xA1..0xFE; Big5 0x40..0x7E and 0xA1..0xFE;
// Shift-JIS 0x40..0xFC except 0x7F. An unknown coding is given the EUC
// trail range, matching the lead range it gets, so every caller sees one
// answer.
// The whole int is compared: values outside 0..255 never qualify.
#include "core/coding.h"

namespace qz {

}  // namespace qz

using namespace qz;

extern "C" {

int IsDBCS1stByte(int b) {
  if (CurrentDBCoding == DBCODE_SHIFTJIS)
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
  return b >= 0xA1 && b <= 0xFE;
}

int IsDBCS2ndByte(int b) {
  switch (CurrentDBCoding) {
    case DBCODE_BIG5:
      return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
    case DBCODE_SHIFTJIS:
      return b >= 0x40 && b <= 0xFC && b != 0x7F;
    default:
      return b >= 0xA1 && b <= 0xFE;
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
