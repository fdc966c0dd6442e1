// Font cell numbers across codings.
#include <gtest/gtest.h>

#include "coding_guard.h"
#include "qzdbcs32.h"

namespace {

class FontIndex : public CodingTest {};

// coding is that of the text and is made current before the call; font_coding is the font's own.
// first is the font's first row, as a lead byte or a row number, and gap is the number of rows the
// font leaves out before its ideographs.
struct Case {
  const char *what;
  int coding, lead, trail, first, gap, font_coding, cell;
};

TEST_F(FontIndex, Cases) {
  // For GB B0A1 in a font from 0xA1 with gap 6, the lead is 15 rows on, less 6 is 9, and 9 * 94 =
  // 846. Where text is converted, the font's code is what gets indexed: GB D6D0 becomes Big5 A4A4,
  // whose trail is cell 63 + 3 = 66.
  const Case cases[] = {
      {"GB font, symbols then hanzi: first hanzi after 9 rows", DBCODE_GB, 0xB0, 0xA1, 0xA1, 6,
       DBCODE_GB, 846},
      {"GB font: last symbol cell, no gap", DBCODE_GB, 0xA9, 0xFE, 0xA1, 6, DBCODE_GB, 845},
      {"GB font of hanzi only: gap not applied", DBCODE_GB, 0xB0, 0xA1, 0xB0, 6, DBCODE_GB, 0},
      {"GB font given a row number", DBCODE_GB, 0xB0, 0xA2, 1, 6, DBCODE_GB, 847},
      {"Shift-JIS text, EUC-JP font of ideographs", DBCODE_SHIFTJIS, 0x88, 0x9F, 0xB0, 0,
       DBCODE_EUCJIS, 0},
      {"Shift-JIS text, EUC-JP font with symbol rows", DBCODE_SHIFTJIS, 0x88, 0xA0, 0xA1, 8,
       DBCODE_EUCJIS, 7 * 94 + 1},  // 0x88A0 is EUC B0A2
      {"Shift-JIS text, Shift-JIS font: no conversion", DBCODE_SHIFTJIS, 0x88, 0x9F, 0x88, 0,
       DBCODE_SHIFTJIS, 94},
      {"Shift-JIS font from row 0 with a gap below 0x88", DBCODE_SHIFTJIS, 0x89, 0x40, 0, 2,
       DBCODE_SHIFTJIS, 188 * 6},
      {"GB text, Big5 font: GB D6D0 is Big5 A4A4", DBCODE_GB, 0xD6, 0xD0, 0xA4, 0, DBCODE_BIG5,
       66},
      {"Big5 text, GB font: Big5 A4A4 is GB D6D0", DBCODE_BIG5, 0xA4, 0xA4, 0xB0, 0, DBCODE_GB,
       94 * 38 + 47},
      {"Big5 text, GB font with six rows left out", DBCODE_BIG5, 0xA4, 0xA4, 0xA1, 6, DBCODE_GB,
       94 * 47 + 47},
      {"EUC-JP text, Shift-JIS font: indexed as EUC-JP", DBCODE_EUCJIS, 0xB0, 0xA1, 0xA1, 6,
       DBCODE_SHIFTJIS, 846},
      {"KS text, GB font: no conversion", DBCODE_KS, 0xB0, 0xA1, 0xB0, 0, DBCODE_GB, 0},
  };
  for (const auto &c : cases) {
    SetDBCoding(c.coding);
    EXPECT_EQ(IndexDBCSFont(c.lead, c.trail, c.first, c.gap, c.font_coding), c.cell) << c.what;
  }
}

TEST_F(FontIndex, SameCodingMatchesTheIndexWithTheGapClosed) {
  for (int coding : kAllCodings) {
    SetDBCoding(coding);
    const int ideograph = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD);
    for (int lead = 0x81; lead <= 0xFE; lead += 3) {
      // The gap counts when the font starts before the ideographs and the lead is at or past their
      // first row. With ideographs from 0xB0, lead 0xB1 is indexed as 0xAC.
      const int closed = lead >= ideograph && 0xA1 < ideograph ? lead - 5 : lead;
      EXPECT_EQ(IndexDBCSFont(lead, 0xA5, 0xA1, 5, coding), IndexDBCS(closed, 0xA5, 0xA1))
          << coding << " " << lead;
      // A font that starts at the ideographs has no gap in front of them, so the 5 must have no
      // effect.
      EXPECT_EQ(IndexDBCSFont(lead, 0xA5, ideograph, 5, coding), IndexDBCS(lead, 0xA5, ideograph));
    }
  }
}

TEST_F(FontIndex, UnknownCodingClosesTheGapOnlyForANegativeFirstRow) {
  SetDBCoding(5);
  EXPECT_EQ(IndexDBCSFont(0xB0, 0xA1, 0xB0, 6, DBCODE_GB), IndexDBCS(0xB0, 0xA1, 0xB0));
  // Lead 0xB0 less the gap of 6 is the 0xAA on the right.
  EXPECT_EQ(IndexDBCSFont(0xB0, 0xA1, -1, 6, DBCODE_GB), IndexDBCS(0xAA, 0xA1, -1));
}

}  // namespace
