// Line-breaking classes and number, date and time words: the classes are
// 0 or 1, nothing at or above the first ideograph lead is classed, the two
// Japanese forms agree; the formatters write a terminated string of the
// length they return into a block of exactly the stated room.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Standard Shift-JIS to EUC-JIS arithmetic.
void ShiftJISToEuc(int s1, int s2, int &e1, int &e2) {
  int row = (s1 < 0xA0 ? s1 - 0x81 : s1 - 0xC1) * 2 + 1;
  int cell;
  if (s2 >= 0x9F) {
    ++row;
    cell = s2 - 0x9F + 1;
  } else {
    cell = s2 - (s2 >= 0x80 ? 0x41 : 0x40) + 1;
  }
  e1 = row + 0xA0;
  e2 = cell + 0xA0;
}

void CheckFormatted(const char *buf, int len, int room) {
  Check(len >= 0 && len < room);
  Check(static_cast<int>(std::strlen(buf)) == len);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  int coding = in.Coding();
  SetDBCoding(coding);

  int lead = in.Int(), trail = in.Int();
  if (in.Byte() & 1) {  // mostly byte values
    lead &= 0xFF;
    trail &= 0xFF;
  }
  int classes[4] = {IsLeadingChar(lead, trail), IsFollowingChar(lead, trail),
                    IsOverflowChar(lead, trail), IsNumberChar(lead, trail)};
  for (int v : classes) Check(v == 0 || v == 1);
  if (lead >= GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD)) Check(classes[0] + classes[1] + classes[2] + classes[3] == 0);
  if (coding == DBCODE_KS) Check(classes[0] + classes[1] + classes[2] + classes[3] == 0);
  // A closing mark that must not begin a line is never one that must not
  // end it, and a digit is neither.
  Check(!(classes[0] && classes[1]));
  Check(!(classes[3] && (classes[0] || classes[1] || classes[2])));

  if (coding == DBCODE_SHIFTJIS && lead >= 0x81 && lead <= 0x9F && trail >= 0x40 &&
      trail <= 0xFC && trail != 0x7F) {
    int e1, e2;
    ShiftJISToEuc(lead, trail, e1, e2);
    SetDBCoding(DBCODE_EUCJIS);
    Check(IsLeadingChar(e1, e2) == classes[0]);
    Check(IsFollowingChar(e1, e2) == classes[1]);
    Check(IsNumberChar(e1, e2) == classes[3]);
    // 」 hangs past the margin in EUC-JIS only.
    if (!(e1 == 0xA1 && e2 == 0xD7)) Check(IsOverflowChar(e1, e2) == classes[2]);
    SetDBCoding(coding);
  }

  int n = in.Int(), m = in.Int(), d = in.Int();
  if (in.Byte() & 1) n %= 200000;  // often in and around the range of words
  {
    std::unique_ptr<char[]> buf(new char[19]);
    int len = FormatDBCSNumber(buf.get(), n);
    CheckFormatted(buf.get(), len, 19);
    if (n <= 0 && n > -100000) {
      bool words = coding == DBCODE_GB || coding == DBCODE_BIG5 || coding == DBCODE_EUCJIS ||
                   coding == DBCODE_SHIFTJIS;
      if (words) Check(len == 0);
    }
    if (n >= 1 && n <= 99999 && coding != DBCODE_KS && GetDBCSByte(0) != 0) {
      Check(len % 2 == 0 && len >= 2 && len <= 18);
      for (int i = 0; i < len; ++i) Check((buf[i] & 0x80) != 0 || coding == DBCODE_BIG5 || coding == DBCODE_SHIFTJIS);
    }
  }
  {
    std::unique_ptr<char[]> buf(new char[45]);
    CheckFormatted(buf.get(), FormatDBCSDate(buf.get(), n, m, d), 45);
  }
  {
    std::unique_ptr<char[]> buf(new char[30]);
    CheckFormatted(buf.get(), FormatDBCSTime(buf.get(), n, m), 30);
  }
  return 0;
}
