// Code indexes and hashes through the public interface.
#include <gtest/gtest.h>

#include <climits>

#include "coding_guard.h"
#include "qzdbcs32.h"

namespace {

using GlyphIndex = CodingTest;

using IndexFn = int (*)(int, int, int);

// fn is called directly, so the current coding plays no part in these cases. first may be a lead
// byte or a row number.
struct IndexCase {
  const char *name;
  IndexFn fn;
  int lead, trail, first, expected;
};

// Worked examples and the invalid-pair results of each routine.
const IndexCase kIndexCases[] = {
    // EUC codings: first as a lead byte or as a row number.
    {"GB", IndexGB, 0xB0, 0xA1, 0xB0, 0},
    {"GB", IndexGB, 0xB0, 0xA1, 16, 0},
    {"GB", IndexGB, 0xB0, 0xA1, 0, 1504},
    {"GB", IndexGB, 0xD7, 0xF9, 0xB0, 3754},
    {"GB", IndexGB, 0xF7, 0xFE, 0xB0, 6767},
    {"GB", IndexGB, 0xA1, 0xA1, 0xB0, -1410},
    {"GB", IndexGB, 0xA1, 0xA1, 0xA0, 94 * (1 - 0xA0)},  // 0xA0 is a row number
    {"GB", IndexGB, 0xA0, 0xA1, 0xB0, 0},
    {"GB", IndexGB, 0x41, 0xA1, 0, 0},
    {"GB", IndexGB, 0xA1, 0xA1, 1, 0},
    {"GB", IndexGB, 0xB0, 0xA0, 0xB0, 0},
    {"GB", IndexGB, 0xFF, 0xFF, 0xA1, 94 * 94 + 94},  // no upper bound
    {"KS", IndexKS, 0xB0, 0xA1, 0xB0, 0},
    {"KS", IndexKS, 0xC8, 0xFE, 0xB0, 2349},  // the last hangul syllable
    {"KS", IndexKS, 0xA0, 0xFE, 0xB0, 0},
    {"EUC-JIS", IndexEucJIS, 0xB0, 0xA1, 0xB0, 0},
    {"EUC-JIS", IndexEucJIS, 0xF4, 0xA6, 0xB0, 6397},
    {"EUC-JIS", IndexEucJIS, 0xCF, 0xD3, 0xB0, 2964},  // the last level-1 kanji
    // Shift-JIS.
    {"SJIS", IndexShiftJIS, 0x88, 0x9F, 0x88, 94},
    {"SJIS", IndexShiftJIS, 0xE0, 0x40, 0, 5828},
    {"SJIS", IndexShiftJIS, 0xEA, 0xA4, 0x88, 6491},
    {"SJIS", IndexShiftJIS, 0x81, 0x40, 0x81, -24252},  // 0x81 is row 129
    {"SJIS", IndexShiftJIS, 0x81, 0x40, 0, 0},
    {"SJIS", IndexShiftJIS, 0x81, 0x7F, 0, 63},  // like 0x80
    {"SJIS", IndexShiftJIS, 0x81, 0x80, 0, 63},
    {"SJIS", IndexShiftJIS, 0x81, 0xFC, 0, 187},
    {"SJIS", IndexShiftJIS, 0x9F, 0xFC, 0, 30 * 188 + 187},
    {"SJIS", IndexShiftJIS, 0x7F, 0x40, 0, 0},
    {"SJIS", IndexShiftJIS, 0x81, 0x1F, 0, 0},
    {"SJIS", IndexShiftJIS, 0x80, 0x20, 0, -188 - 32},
    // Big5.
    {"Big5", IndexBig5, 0xA4, 0x40, 0xA4, 0},
    {"Big5", IndexBig5, 0xA4, 0xA1, 0xA4, 63},
    {"Big5", IndexBig5, 0xC6, 0x7E, 0xA4, 5400},
    {"Big5", IndexBig5, 0xC6, 0xD8, 0xA4, 2790},
    {"Big5", IndexBig5, 0xB5, 0xDB, 0xA4, 2790},
    {"Big5", IndexBig5, 0xC9, 0x40, 0xA4, 5809},
    {"Big5", IndexBig5, 0xA4, 0x80, 0xA4, 87},
    {"Big5", IndexBig5, 0xA4, 0x40, 4, 0},
    {"Big5", IndexBig5, 0xA1, 0x40, 0xA1, 0},
    {"Big5", IndexBig5, 0xA1, 0xFE, 0xA1, 156},
    {"Big5", IndexBig5, 0xA0, 0x40, 0xA1, 0},
    {"Big5", IndexBig5, 0xA4, 0x3F, 0xA1, 0},
    {"Big5", IndexBig5, 0xA4, 0x7F, 0xA1, 90},
    {"Big5", IndexBig5, 0xA4, 0xA0, 0xA1, 90},
    {"Big5", IndexBig5, 0xA4, 0xFF, 0xA1, 90},
    {"Big5", IndexBig5, 0xFF, 0x40, 0xA1, 90},
    {"Big5", IndexBig5, 0xFE, 0xFE, 0xA1, 93 * 157 + 156},
};

// GB D7F9 from 0xB0 is 39 rows of 94 plus 88, or 3754. In the EUC routines a first of 0xA1 or more
// is a lead byte and anything lower a row number, so 16 and 0xB0 mean the same row. An invalid
// pair has no reserved result: GB A0A1 gives 0, the same as the valid B0A1, so callers can't
// detect bad input from the number.
TEST_F(GlyphIndex, IndexCases) {
  for (const auto &c : kIndexCases) {
    SCOPED_TRACE(testing::Message() << c.name << std::hex << " 0x" << c.lead << " 0x" << c.trail
                                    << " first 0x" << c.first);
    EXPECT_EQ(c.fn(c.lead, c.trail, c.first), c.expected);
  }
}

// The three EUC routines are one computation.
TEST_F(GlyphIndex, EucRoutinesAgree) {
  // The first rows cover both forms, row number and lead byte. Leads and trails start below 0xA1
  // and leads run on to 0x100, so the results for invalid pairs must agree too.
  for (int first : {0, 1, 16, 0xA1, 0xB0, 0xFE})
    for (int lead = 0x9F; lead <= 0x100; ++lead)
      for (int trail = 0x9F; trail <= 0x100; trail += 3) {
        int gb = IndexGB(lead, trail, first);
        ASSERT_EQ(IndexKS(lead, trail, first), gb);
        ASSERT_EQ(IndexEucJIS(lead, trail, first), gb);
      }
}

// Arguments far outside the byte range give a value, never a trap.
TEST_F(GlyphIndex, ExtremeArgumentsAreDefined) {
  // Results cast to void may be any number; what counts is that the call returns. In the exact
  // check at the end, 94 * (1 + 2^31) is 94 + 47 * 2^32, which leaves 94 after wrapping.
  for (int v : {INT_MIN, INT_MIN + 1, -1, 0x7FFF, INT_MAX}) {
    (void)IndexGB(INT_MAX, INT_MAX, v);
    (void)IndexShiftJIS(INT_MAX, INT_MAX, v);
    (void)IndexBig5(0xFE, 0x7E, v);
    (void)IndexBig5(INT_MAX, 0x40, v);
    int lead = 0, trail = 0;
    for (int coding : kAllCodings) {
      SetDBCoding(coding);
      EXPECT_EQ(Hash2FullQuWei(v, &lead, &trail, INT_MAX), 0);
      EXPECT_EQ(hash2QuWei(v, &lead, &trail, v), 0);
      (void)hashDBCS(INT_MAX, 0xA1, v);
    }
  }
  // 94 * (1 - INT_MIN) taken modulo 2^32.
  EXPECT_EQ(IndexGB(0xA1, 0xA1, INT_MIN), 94);
}

// The current coding chooses the routine.
TEST_F(GlyphIndex, DispatchFollowsCurrentCoding) {
  struct Dispatch {
    int coding;
    IndexFn fn;
  };
  const Dispatch kDispatch[] = {{DBCODE_GB, IndexGB},
                                {DBCODE_BIG5, IndexBig5},
                                {DBCODE_EUCJIS, IndexEucJIS},
                                {DBCODE_SHIFTJIS, IndexShiftJIS},
                                {DBCODE_KS, IndexKS}};
  for (const auto &d : kDispatch) {
    SetDBCoding(d.coding);
    // Some of these pairs are invalid in one coding or another, so the dispatching routines must
    // also pass on the odd results of the routine they choose.
    for (int lead : {0x81, 0x88, 0xA1, 0xA4, 0xB0, 0xC6, 0xC9, 0xE0, 0xFE, 0xFF})
      for (int trail : {0x40, 0x7E, 0x7F, 0x80, 0xA1, 0xD8, 0xFC, 0xFE})
        for (int first : {0, 0x81, 0x88, 0xA1, 0xA4, 0xB0}) {
          int expected = d.fn(lead, trail, first);
          EXPECT_EQ(IndexDBCS(lead, trail, first), expected);
          EXPECT_EQ(HashFullDBCS(lead, trail, first), expected);
          // For Big5, hashDBCS numbers the ideographs without the gap after 0xC67E, so it parts
          // from IndexBig5 there; BigFiveCompactNumber checks those values.
          if (d.coding != DBCODE_BIG5) {
            EXPECT_EQ(hashDBCS(lead, trail, first), expected);
          }
        }
  }
}

TEST_F(GlyphIndex, OtherCodingsGiveMinusOneAndWriteNothing) {
  for (int coding : {0, 3, 5, 16, 19, 34, -1}) {
    SetDBCoding(coding);
    EXPECT_EQ(HashFullDBCS(0xB0, 0xA1, 0xB0), -1);
    EXPECT_EQ(hashDBCS(0xB0, 0xA1, 0xB0), -1);
    EXPECT_EQ(IndexDBCS(0xB0, 0xA1, 0xB0), -1);
    // The inverse routines return 0 here just as they do after a successful conversion, so
    // unchanged marker values are the one sign that nothing was written.
    int lead = 0x1234, trail = 0x5678;
    EXPECT_EQ(Hash2FullQuWei(5, &lead, &trail, 0xB0), 0);
    EXPECT_EQ(hash2QuWei(5, &lead, &trail, 0xB0), 0);
    EXPECT_EQ(lead, 0x1234);
    EXPECT_EQ(trail, 0x5678);
  }
}

TEST_F(GlyphIndex, BigFiveCompactNumber) {
  SetDBCoding(DBCODE_BIG5);
  struct Case {
    int lead, trail, expected;
  };
  // The numbering runs on from C67E (5400) to C940 (5401), and codes between them give -1. F9DC is
  // 85 rows of 157 plus 122, or 13467, less the 408 codes left out, which is 13059.
  const Case kCases[] = {
      {0xC6, 0x7E, 5400}, {0xC9, 0x40, 5401}, {0xF9, 0xDC, 13059}, {0xC6, 0xA1, -1},
      {0xC6, 0xD8, -1},   {0xC7, 0x40, -1},   {0xC8, 0xFE, -1},    {0xC6, 0xFE, -1},
      {0xA4, 0x40, 0},    {0xB5, 0xDB, 2790},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lead << " " << c.trail);
    EXPECT_EQ(hashDBCS(c.lead, c.trail, 0xA4), c.expected);
  }
  // The last ideograph's number plus one is the size of the ideograph area.
  EXPECT_EQ(hashDBCS(0xF9, 0xDC, 0xA4) + 1, GetDBCSWord(DBP_IDEOGRAPH_CELLS));
}

// compact selects hash2QuWei, which undoes hashDBCS; otherwise Hash2FullQuWei is used, which
// undoes IndexDBCS. In Big5 the two differ past number 5400.
struct InverseCase {
  int coding;
  bool compact;
  int n, first_lead, lead, trail;
};
// The cases sit where codes jump. In Shift-JIS, 62 is trail 0x7E and 63 is 0x80, as 0x7F is
// skipped, and 5828 is 31 rows of 188, which passes 0x9F and lands on lead 0xE0. In Big5, 63 goes
// from trail 0x7E to 0xA1.
const InverseCase kInverseCases[] = {
    {DBCODE_GB, false, 3754, 0xB0, 0xD7, 0xF9},
    {DBCODE_GB, false, 0, 0xB0, 0xB0, 0xA1},
    {DBCODE_KS, false, 93, 0xB0, 0xB0, 0xFE},
    {DBCODE_EUCJIS, false, 94, 0xB0, 0xB1, 0xA1},
    {DBCODE_SHIFTJIS, false, 94, 0x88, 0x88, 0x9F},
    {DBCODE_SHIFTJIS, false, 5828, 0x81, 0xE0, 0x40},
    {DBCODE_SHIFTJIS, false, 62, 0x81, 0x81, 0x7E},
    {DBCODE_SHIFTJIS, false, 63, 0x81, 0x81, 0x80},
    {DBCODE_SHIFTJIS, false, 187, 0x81, 0x81, 0xFC},
    {DBCODE_BIG5, false, 62, 0xA4, 0xA4, 0x7E},
    {DBCODE_BIG5, false, 63, 0xA4, 0xA4, 0xA1},
    {DBCODE_BIG5, false, 156, 0xA4, 0xA4, 0xFE},
    {DBCODE_BIG5, true, 5401, 0xA4, 0xC9, 0x40},
    {DBCODE_BIG5, true, 5400, 0xA4, 0xC6, 0x7E},
    {DBCODE_BIG5, true, 13059, 0xA4, 0xF9, 0xDC},
    {DBCODE_GB, true, 3754, 0xB0, 0xD7, 0xF9},  // no gap outside Big5
};

TEST_F(GlyphIndex, InverseCases) {
  for (const auto &c : kInverseCases) {
    SCOPED_TRACE(testing::Message() << "coding " << c.coding << " n " << c.n);
    SetDBCoding(c.coding);
    // No expected byte is -1, so an output left unwritten fails the checks below.
    int lead = -1, trail = -1;
    int r = c.compact ? hash2QuWei(c.n, &lead, &trail, c.first_lead)
                      : Hash2FullQuWei(c.n, &lead, &trail, c.first_lead);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(lead, c.lead);
    EXPECT_EQ(trail, c.trail);
  }
}

// Whole code spaces: the index and its inverse give every code back.
TEST_F(GlyphIndex, RoundTripGBIdeographs) {
  SetDBCoding(DBCODE_GB);
  int expected = 0;
  for (int lead = 0xB0; lead <= 0xF7; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      int n = IndexGB(lead, trail, 0xB0);
      ASSERT_EQ(n, expected++);  // dense and in code order
      int l = 0, t = 0;
      Hash2FullQuWei(n, &l, &t, 0xB0);
      ASSERT_EQ(l, lead);
      ASSERT_EQ(t, trail);
    }
  // 72 rows, 0xB0 to 0xF7, of 94 cells make 6768, and the library's own cell count must match.
  EXPECT_EQ(expected, GetDBCSWord(DBP_IDEOGRAPH_CELLS));
}

TEST_F(GlyphIndex, RoundTripEucFromEveryFirstRow) {
  for (int coding : {DBCODE_GB, DBCODE_EUCJIS, DBCODE_KS}) {
    SetDBCoding(coding);
    // Leads start at first, so the numbers are never negative and the inverse is asked for codes
    // at or after its first row.
    for (int first = 0xA1; first <= 0xFE; first += 5)
      for (int lead = first; lead <= 0xFE; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
          int n = IndexDBCS(lead, trail, first);
          int l = 0, t = 0;
          Hash2FullQuWei(n, &l, &t, first);
          ASSERT_EQ(l, lead);
          ASSERT_EQ(t, trail);
          // A first row given as a row number is inverted from its lead byte.
          ASSERT_EQ(IndexDBCS(lead, trail, first - 0xA0), n);
        }
  }
}

// Leads come in two blocks with 0xA0..0xDF between them, which the index has to close up.
bool IsShiftJISLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
bool IsShiftJISTrail(int b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

TEST_F(GlyphIndex, RoundTripShiftJISFromLead88) {
  SetDBCoding(DBCODE_SHIFTJIS);
  // The counter runs on across the hole in the leads: 9FFC is number 4511 from 0x88, and E040 must
  // be 4512.
  int expected = 0;
  for (int lead = 0x88; lead <= 0xEF; ++lead) {
    if (!IsShiftJISLead(lead)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsShiftJISTrail(trail)) continue;
      int n = IndexShiftJIS(lead, trail, 0x88);
      ASSERT_EQ(n, expected++);
      int l = 0, t = 0;
      Hash2FullQuWei(n, &l, &t, 0x88);
      ASSERT_EQ(l, lead);
      ASSERT_EQ(t, trail);
    }
  }
}

// Standard Shift-JIS to JIS X 0208 row/cell arithmetic, written here
// independently of the library.
void ShiftJISToEuc(int s1, int s2, int &e1, int &e2) {
  // Taking off 0xC1 puts lead 0xE0 at 31, right after 0x9F at 30. For EAA4 this gives 41 * 2 + 1 =
  // 83; the trail is past 0x9F, so the row is 84 and the cell 6, which is F4A6.
  int row = (s1 < 0xA0 ? s1 - 0x81 : s1 - 0xC1) * 2 + 1;  // JIS row 1..94
  int cell;
  if (s2 >= 0x9F) {
    ++row;
    cell = s2 - 0x9F + 1;
  } else {
    // From 0x80 up one more is taken off because 0x7F is no trail: 0x7E is cell 63 and 0x80 is
    // cell 64.
    cell = s2 - (s2 >= 0x80 ? 0x41 : 0x40) + 1;
  }
  e1 = row + 0xA0;
  e2 = cell + 0xA0;
}

// A Shift-JIS row is two JIS rows, so the Shift-JIS index from row 0 is the
// EUC-JIS index from row 1 of the same character, over every code.
TEST_F(GlyphIndex, ShiftJISIndexMatchesEucJISIndex) {
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    if (!IsShiftJISLead(lead)) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsShiftJISTrail(trail)) continue;
      int e1, e2;
      ShiftJISToEuc(lead, trail, e1, e2);
      ASSERT_EQ(IndexShiftJIS(lead, trail, 0), IndexEucJIS(e1, e2, 0xA1))
          << std::hex << lead << " " << trail;
    }
  }
  // The last kanji of both forms: 0xEAA4 is 0xF4A6.
  EXPECT_EQ(IndexShiftJIS(0xEA, 0xA4, 0), IndexEucJIS(0xF4, 0xA6, 0xA1));
}

TEST_F(GlyphIndex, RoundTripBigFiveFull) {
  SetDBCoding(DBCODE_BIG5);
  for (int lead = 0xA1; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      // IndexBig5 gives C6D8 the same number as B5DB (2790 from 0xA4 in the table above), so the
      // inverse can't return both and this code has to be skipped.
      if (lead == 0xC6 && trail == 0xD8) continue;
      int n = IndexBig5(lead, trail, 0xA1);
      int l = 0, t = 0;
      Hash2FullQuWei(n, &l, &t, 0xA1);
      ASSERT_EQ(l, lead);
      ASSERT_EQ(t, trail);
    }
}

TEST_F(GlyphIndex, RoundTripBigFiveCompact) {
  SetDBCoding(DBCODE_BIG5);
  int expected = 0, left_out = 0;
  for (int lead = 0xA4; lead <= 0xF9; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      // Leads start at 0xA4, the first row passed in, so a -1 here can't be an ordinary negative
      // distance; it marks a code in the gap.
      int h = hashDBCS(lead, trail, 0xA4);
      if (h == -1) {
        ++left_out;
        continue;
      }
      ASSERT_EQ(h, expected++) << std::hex << lead << " " << trail;  // dense, in order
      int l = 0, t = 0;
      // The inverse must jump the same gap, giving C940 for 5401, or the codes after it would come
      // back shifted.
      hash2QuWei(h, &l, &t, 0xA4);
      ASSERT_EQ(l, lead);
      ASSERT_EQ(t, trail);
    }
  // The codes left out are C6A1 to C6FE, which are 94, and the two full rows 0xC7 and 0xC8 of 157
  // each: 94 + 314 = 408.
  EXPECT_EQ(left_out, 408);
  // F9DC has number 13059, so 13060 codes end there, and the 34 trails up to 0xFE bring the total
  // to 13094.
  EXPECT_EQ(expected, 13060 + (0xFE - 0xDC));  // row 0xF9 runs on past the last ideograph
}

}  // namespace
