// Font cell numbers across codings: a character of the current coding is
// converted into the coding of the font where the library knows the pair
// (Shift-JIS text with an EUC-JP font, GB with Big5, Big5 with GB), the
// rows the font leaves out between its symbols and its ideographs are
// closed up, and the cell is indexed in the font's coding.
#include "core/coding.h"

using namespace qz;

extern "C" {

int IndexDBCSFont(int lead, int trail, int first, int gap, int font_coding) {
  using IndexRoutine = int (*)(int, int, int);
  IndexRoutine index = IndexDBCS;
  int ideograph_lead;
  const int coding = CurrentDBCoding;
  if (coding == DBCODE_SHIFTJIS && font_coding == DBCODE_EUCJIS) {
    Conv_ShiftJIS_To_EUC_Char(&lead, &trail);
    ideograph_lead = 0xB0;
    index = IndexEucJIS;
  } else if (coding == DBCODE_GB && font_coding == DBCODE_BIG5) {
    Conv_GB_To_Big5_Char(&lead, &trail);
    ideograph_lead = 0xA4;
    index = IndexBig5;
  } else if (coding == DBCODE_BIG5 && font_coding == DBCODE_GB) {
    Conv_Big5_To_GB_Char(&lead, &trail);
    ideograph_lead = 0xB0;
    index = IndexGB;
  } else {
    ideograph_lead = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD);
  }
  // An ideograph in a font that starts below the ideograph rows: the rows
  // left out of the font are closed up.
  if (lead >= ideograph_lead && first < ideograph_lead) lead -= gap;
  return index(lead, trail, first);
}

}  // extern "C"
