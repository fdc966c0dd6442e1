// DbcsIsCurrentCode2: the verdicts of single pieces in every mode, then the
// memory across calls: nearness, counting, contexts and mode 0.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "patterns.h"
#include "qzdbcs32.h"

namespace {

constexpr int kUnknown = 99;

// Every test works in contexts of its own, so the memory left by another
// test does not matter: a mode-1 call with a new context resets it.
int NewContext(int x = 0, int y = 0) {
  static int next = 0x5000;
  int context = next++;
  DbcsIsCurrentCode2(kUnknown, nullptr, 0, x, y, context, 1);
  return context;
}

int Judge(int coding, const Bytes &text, int x, int y, int context, int mode) {
  auto buf = Exact(text);
  return DbcsIsCurrentCode2(coding, buf.data(), static_cast<int>(text.size()), x, y, context, mode);
}

// The verdict on a piece far from the previous one in a fresh context.
int Fresh(int coding, const Bytes &text, int mode) {
  int context = NewContext(0, 0);
  return Judge(coding, text, 1000, 1000, context, mode);
}

const Bytes kHigh = {0xB0, 0xA1};
const Bytes kLow = {0xB0, 0x41};

Bytes Times(int n, const Bytes &unit) {
  Bytes out;
  for (int i = 0; i < n; ++i) out = out + unit;
  return out;
}

struct PieceCase {
  const char *what;
  int coding;
  Bytes text;
  int mode0, mode1, mode2;
};

const PieceCase kPieces[] = {
    // Nothing scanned.
    {"empty", DBCODE_GB, {}, 1, 1, 1},
    {"empty", DBCODE_BIG5, {}, 1, 1, 1},
    {"empty", DBCODE_EUCJIS, {}, 1, 1, 1},
    {"empty", DBCODE_SHIFTJIS, {}, 1, 1, 1},
    {"one lead byte", DBCODE_GB, {0xB0}, 1, 1, 1},
    {"one lead byte", DBCODE_BIG5, {0xC8}, 1, 1, 1},
    {"one lead byte", DBCODE_EUCJIS, {0x8E}, 1, 1, 1},
    {"one lead byte", DBCODE_SHIFTJIS, {0xEB}, 1, 1, 1},
    // GB: the trail test, the row rules, the run tests.
    {"trail 0x40", DBCODE_GB, {0xB0, 0x40}, 0, 0, 0},
    {"trail 0x7F", DBCODE_GB, {0xB0, 0x7F}, 0, 0, 0},
    {"trail below 0x40 makes single bytes", DBCODE_GB, {0xB0, 0x3F, 0xB0, 0x3F}, 1, 1, 1},
    {"pairs are taken from the left", DBCODE_GB, {0xB0, 0xB0, 0x41}, 1, 1, 1},
    {"0xA0 is a single byte", DBCODE_GB, {0xA0, 0xB0, 0x41}, 0, 0, 0},
    {"kana row", DBCODE_GB, {0xA4, 0xA1}, 1, 1, 0},
    {"row 0xA2 numbers", DBCODE_GB, {0xA2, 0xB1}, 1, 1, 1},
    {"row 0xA2 gap", DBCODE_GB, {0xA2, 0xE3}, 1, 1, 0},
    {"empty row 0xAA", DBCODE_GB, {0xAA, 0xC0}, 1, 1, 0},
    {"empty row 0xF8", DBCODE_GB, {0xF8, 0xA1}, 1, 1, 0},
    {"trail 0xFF in a full row", DBCODE_GB, {0xB0, 0xFF}, 1, 1, 1},
    {"row rule on a later pair", DBCODE_GB, kHigh + Ascii("x") + One({0xD7, 0xFA}), 1, 1, 0},
    {"one symbol three times", DBCODE_GB, Times(3, One({0xA1, 0xB0})), 1, 1, 0},
    {"one symbol twice", DBCODE_GB, Times(2, One({0xA1, 0xB0})), 1, 1, 1},
    {"one symbol, ASCII between", DBCODE_GB, Times(3, One({0xA1, 0xDF, 0x20})), 1, 1, 0},
    {"a repeated space is not a rule", DBCODE_GB, Times(4, One({0xA1, 0xA1})), 1, 1, 1},
    {"trail 0xDE is not a rule", DBCODE_GB, Times(4, One({0xA1, 0xDE})), 1, 1, 1},
    {"a run broken", DBCODE_GB, Times(2, One({0xA1, 0xB0})) + kHigh + One({0xA1, 0xB0}), 1, 1, 1},
    {"four row-0xA2 symbols", DBCODE_GB, Times(4, One({0xA2, 0xB1})), 1, 1, 0},
    {"three row-0xA2 symbols", DBCODE_GB, Times(3, One({0xA2, 0xB1})), 1, 1, 1},
    {"many plain pairs", DBCODE_GB, Times(30, kHigh), 1, 1, 1},
    // Big5: the basic rules, the pair tests of modes 1 and 2, the ladder.
    {"trail 0x40", DBCODE_BIG5, {0xB0, 0x40}, 1, 1, 1},
    {"trail 0xA0", DBCODE_BIG5, Times(6, kHigh) + One({0xB0, 0xA0}), 1, 1, 1},
    {"lead 0xC8", DBCODE_BIG5, {0xC8, 0x40}, 1, 0, 0},
    {"row 0xA3 top", DBCODE_BIG5, {0xA3, 0xC1}, 1, 0, 0},
    {"row 0xA3 below the top", DBCODE_BIG5, {0xA3, 0xC0}, 1, 1, 1},
    {"three ideographic spaces", DBCODE_BIG5, Times(3, One({0xA1, 0xA1})), 1, 0, 0},
    {"two ideographic spaces", DBCODE_BIG5, Times(2, One({0xA1, 0xA1})), 1, 0, 0},
    {"one ideographic space", DBCODE_BIG5, {0xA1, 0xA1}, 1, 1, 1},
    {"three spaces among pairs", DBCODE_BIG5, Times(3, One({0xA1, 0xA1})) + kHigh, 1, 0, 0},
    {"nine high pairs", DBCODE_BIG5, Times(9, kHigh), 0, 0, 0},
    {"eight high pairs", DBCODE_BIG5, Times(8, kHigh), 1, 1, 0},
    {"five high pairs", DBCODE_BIG5, Times(5, kHigh), 1, 1, 0},
    {"four high pairs", DBCODE_BIG5, Times(4, kHigh), 1, 1, 1},
    {"common ideograph row 0xA4", DBCODE_BIG5, Times(6, kHigh) + One({0xA4, 0xA1}), 1, 1, 1},
    {"common ideograph row 0xA5", DBCODE_BIG5, Times(6, kHigh) + One({0xA5, 0xFE}), 1, 1, 1},
    {"one symbol three times", DBCODE_BIG5, Times(3, One({0xA1, 0xB0})), 1, 1, 1},
    {"one symbol ten times", DBCODE_BIG5, Times(10, One({0xA1, 0xB0})), 0, 1, 1},
    {"box pieces", DBCODE_BIG5, One({0xA1, 0xB0}) + Times(2, One({0xF9, 0xDD})), 1, 1, 1},
    {"box pieces only", DBCODE_BIG5, Times(9, One({0xF9, 0xFE})), 0, 1, 0},
    {"five row-0xA2 symbols", DBCODE_BIG5, Times(5, One({0xA2, 0xB1})), 1, 1, 1},
    // EUC-JIS: no byte of 0x81..0xA0, no trail of 0xA0 or below.
    {"ASCII and 0x80", DBCODE_EUCJIS, Ascii("ab") + One({0x80, 0x80}), 1, 1, 1},
    {"a 0x81 byte", DBCODE_EUCJIS, {0x81, 0xA1}, 0, 0, 0},
    {"a 0xA0 byte", DBCODE_EUCJIS, {0xA0, 0xA1}, 0, 0, 0},
    {"trail 0xA0", DBCODE_EUCJIS, {0xB0, 0xA0}, 0, 0, 0},
    {"trail zero", DBCODE_EUCJIS, {0xB0, 0x00}, 0, 0, 0},
    {"a last byte is not a lead", DBCODE_EUCJIS, kHigh + One({0x8E}), 1, 1, 1},
    {"41 pairs", DBCODE_EUCJIS, Times(41, kHigh) + One({0x81, 0x40}), 1, 1, 1},
    {"40 pairs then a bad byte", DBCODE_EUCJIS, Times(40, kHigh) + One({0x81, 0x40}), 0, 0, 0},
    // Shift-JIS.
    {"two EUC-like pairs", DBCODE_SHIFTJIS, Times(2, kHigh), 0, 0, 0},
    {"one EUC-like pair", DBCODE_SHIFTJIS, kHigh, 1, 1, 1},
    {"lead above 0xEA", DBCODE_SHIFTJIS, {0xEB, 0xA1}, 0, 0, 0},
    {"lead 0xEA", DBCODE_SHIFTJIS, {0xEA, 0xA1}, 1, 1, 1},
    {"a Shift-JIS lead after five", DBCODE_SHIFTJIS, Times(5, kHigh) + One({0x82, 0xA0}), 1, 1, 1},
    {"eleven EUC-like pairs", DBCODE_SHIFTJIS, Times(11, kHigh) + One({0x82, 0xA0}), 0, 0, 0},
    {"a Shift-JIS lead first", DBCODE_SHIFTJIS, One({0x82, 0xA0}) + Times(5, kHigh), 1, 1, 1},
    {"trail 0x20 or below", DBCODE_SHIFTJIS, One({0xB0, 0x20}) + Times(5, kHigh), 1, 1, 1},
    {"trail 0xA0", DBCODE_SHIFTJIS, One({0xB0, 0xA0}) + Times(5, kHigh), 1, 1, 1},
    {"half-width katakana", DBCODE_SHIFTJIS, {0xB1, 0xB2, 0xB3, 0x41}, 1, 1, 1},
    {"half-width katakana run", DBCODE_SHIFTJIS, {0xB1, 0xB2, 0xB3, 0xB4}, 0, 0, 0},
    // Unknown coding: the stored verdict, 1 after the reset.
    {"unknown coding", kUnknown, Times(5, kLow), 1, 1, 1},
    {"KS is unknown here", DBCODE_KS, Times(5, kLow), 1, 1, 1},
};

TEST(PositionalDetector, SinglePieces) {
  for (const auto &c : kPieces) {
    SCOPED_TRACE(testing::Message() << c.what << " (coding " << c.coding << ": " << Hex(c.text) << ")");
    EXPECT_EQ(Fresh(c.coding, c.text, 0), c.mode0) << "mode 0";
    EXPECT_EQ(Fresh(c.coding, c.text, 1), c.mode1) << "mode 1";
    EXPECT_EQ(Fresh(c.coding, c.text, 2), c.mode2) << "mode 2";
    // Every mode other than 0 and 2 works as mode 1.
    for (int mode : {3, -1, INT_MAX}) EXPECT_EQ(Fresh(c.coding, c.text, mode), c.mode1) << mode;
  }
}

// In mode 2 a single GB pair is refused exactly where its row has no
// character, with the kana rows refused as a whole and the cells
// 0xA8BB..0xA8C0 and 0xA8F0..0xA8F8 let through. The reference is Python's
// gb2312 codec.
TEST(PositionalDetector, GBRowRulesFollowTheCodeTable) {
  std::ifstream cells(std::string(QZ_DETECT_FIXTURE_DIR) + "/gb2312_cells.txt");
  ASSERT_TRUE(cells) << "fixture missing";
  std::string row;
  int refused = 0;
  for (int lead = 0xA1; lead <= 0xFE; ++lead) {
    ASSERT_TRUE(std::getline(cells, row));
    ASSERT_EQ(row.size(), 94u);
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      bool assigned = row[static_cast<std::size_t>(trail - 0xA1)] == '1';
      bool expected = assigned;
      if (lead == 0xA4 || lead == 0xA5) expected = false;
      if (lead == 0xA8 && ((trail >= 0xBB && trail <= 0xC0) || (trail >= 0xF0 && trail <= 0xF8)))
        expected = true;
      Bytes pair = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      int verdict = Fresh(DBCODE_GB, pair, 2);
      EXPECT_EQ(verdict, expected ? 1 : 0) << Hex(pair);
      refused += verdict == 0;
      // Modes 0 and 1 look at the trail only.
      if (!expected) {
        EXPECT_EQ(Fresh(DBCODE_GB, pair, 1), 1) << Hex(pair);
      }
    }
  }
  EXPECT_GT(refused, 1000);
}

TEST(PositionalDetector, NegativeLengthMeasuresTheString) {
  int context = NewContext();
  const char abc[] = "abc";
  EXPECT_EQ(DbcsIsCurrentCode2(DBCODE_BIG5, reinterpret_cast<const unsigned char *>(abc), -1, 500, 500,
                               context, 1),
            1);
  // Exactly the string and its terminator: a low pair found, a byte after
  // the zero never read.
  auto low = Exact(kLow, 1, 0);
  EXPECT_EQ(DbcsIsCurrentCode2(DBCODE_GB, low.data(), -1, 900, 900, NewContext(), 1), 0);
  // The zero ends the string: the lead before it is the last byte.
  auto cut = Exact(One({0xB0, 0x00, 0x41}));
  EXPECT_EQ(DbcsIsCurrentCode2(DBCODE_GB, cut.data(), -1, 900, 900, NewContext(), 1), 1);
  EXPECT_EQ(DbcsIsCurrentCode2(DBCODE_GB, cut.data(), 3, 900, 900, NewContext(), 1), 1);
  // No text is empty text, whatever the length.
  EXPECT_EQ(DbcsIsCurrentCode2(DBCODE_GB, nullptr, -1, 900, 900, NewContext(), 2), 1);
  EXPECT_EQ(DbcsIsCurrentCode2(DBCODE_SHIFTJIS, nullptr, 50, 900, 900, NewContext(), 2), 1);
}

// A zero byte ends the scan wherever it stands as a lead.
TEST(PositionalDetector, ZeroEndsTheScan) {
  EXPECT_EQ(Fresh(DBCODE_GB, Ascii("ab") + One({0x00}) + kLow, 1), 1);
  EXPECT_EQ(Fresh(DBCODE_BIG5, Times(3, One({0xA1, 0xA1})) + One({0x00}), 1), 0);
  EXPECT_EQ(Fresh(DBCODE_BIG5, Times(2, kHigh) + One({0x00}) + Times(9, kHigh), 1), 1);
  EXPECT_EQ(Fresh(DBCODE_SHIFTJIS, kHigh + One({0x00}) + kHigh, 1), 1);
  EXPECT_EQ(Fresh(DBCODE_EUCJIS, Ascii("a") + One({0x00, 0x81, 0x40}), 1), 1);
}

// --- Memory across calls ----------------------------------------------------

const Bytes kTwoPairs = Times(2, kHigh);   // short: may keep the previous verdict
const Bytes kFourPairs = Times(4, kHigh);  // long enough to be judged by counts

// The verdict 0 in a context at (x, y), then a short piece at (x + dx, y + dy).
int ShortAfterNo(int dx, int dy, int mode = 1, int coding = DBCODE_GB) {
  int context = NewContext(0, 100);
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 0, 100, context, 1), 0);
  return Judge(coding, kTwoPairs, dx, 100 + dy, context, mode);
}

TEST(PositionalDetector, NearShortPieceKeepsTheVerdict) {
  struct {
    int dx, dy, expected;
  } cases[] = {
      {0, 0, 0}, {31, 0, 0}, {0, 31, 0}, {31, 500, 0}, {500, 31, 0},
      {32, 32, 1}, {-32, -32, 1}, {500, 500, 1}, {-31, 40, 0},
  };
  for (const auto &c : cases) EXPECT_EQ(ShortAfterNo(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
  // Pieces of three pairs keep it as well; of one or four pairs they do not.
  int context = NewContext();
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 0, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, Times(3, kHigh), 5, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kHigh, 10, 0, context, 1), 1);
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 15, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 20, 0, context, 1), 1);
}

TEST(PositionalDetector, Big5ShortPieceKeepsTheVerdictInMode2Only) {
  int context = NewContext();
  EXPECT_EQ(Judge(DBCODE_BIG5, Times(9, kHigh), 0, 0, context, 2), 0);
  EXPECT_EQ(Judge(DBCODE_BIG5, kHigh, 10, 0, context, 2), 0);
  EXPECT_EQ(Judge(DBCODE_BIG5, kFourPairs, 10, 0, context, 2), 0);
  EXPECT_EQ(Judge(DBCODE_BIG5, kFourPairs, 100, 100, context, 2), 1);
  EXPECT_EQ(Judge(DBCODE_BIG5, Times(9, kHigh), 0, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_BIG5, kHigh, 10, 0, context, 1), 1);
}

bool WorkedExample() {
  const Bytes a4 = {0xA4, 0xA4};
  return Judge(DBCODE_BIG5, a4, 0, 40, 7, 2) == 1 && Judge(DBCODE_BIG5, kHigh, 16, 40, 7, 2) == 1 &&
         Judge(DBCODE_BIG5, kHigh, 200, 300, 7, 2) == 1;
}

bool InitialMemory() {
  return Judge(kUnknown, kLow, 0, 0, 0, 0) == 1 &&   // the stored verdict 1
         Judge(DBCODE_GB, kLow, 0, 0, 0, 0) == 0 &&  // context 0 is the stored one
         Judge(DBCODE_GB, kTwoPairs, 10, 10, 0, 0) == 0;  // near the stored (0, 0)
}

// The worked example: Big5, mode 2, context 7, in a freshly loaded library.
TEST(PositionalDetector, WorkedExampleInAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(WorkedExample() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A fresh library holds the verdict 1 and context 0: an unknown coding gives
// 1, and mode 0 in context 0 at (0, 0) changes nothing.
TEST(PositionalDetector, InitialMemoryInAFreshProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(InitialMemory() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Counts: verdicts at moved positions of one context. Once no-verdicts lead
// by more than two (and at least three were counted), a piece the bytes
// leave open is no below line 18.
struct CountSetup {
  int context;
  int x = 0;
};

CountSetup CountVerdicts(int no, int yes) {
  CountSetup s{NewContext(0, 0)};
  for (int i = 0; i < no; ++i) Judge(DBCODE_GB, kLow, s.x += 100, 100, s.context, 1);
  for (int i = 0; i < yes; ++i) Judge(DBCODE_GB, kHigh, s.x += 100, 100, s.context, 1);
  return s;
}

TEST(PositionalDetector, CountsDecideOpenPieces) {
  struct {
    int no, yes, y, expected;
  } cases[] = {
      {3, 0, 19, 0}, {3, 0, 18, 1}, {3, 1, 19, 1}, {2, 0, 19, 1}, {4, 1, 19, 0},
      {6, 3, 100, 0}, {5, 3, 100, 1}, {3, 0, -5, 1},
  };
  for (const auto &c : cases) {
    CountSetup s = CountVerdicts(c.no, c.yes);
    EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, s.x + 100, c.y, s.context, 1), c.expected)
        << c.no << " no, " << c.yes << " yes, y " << c.y;
    s = CountVerdicts(c.no, c.yes);
    EXPECT_EQ(Judge(DBCODE_BIG5, kFourPairs, s.x + 100, c.y, s.context, 2), c.expected)
        << "Big5: " << c.no << " no, " << c.yes << " yes, y " << c.y;
  }
  // Single pairs are judged by their bytes alone, and in mode 1 Big5 does
  // not consult the counts.
  CountSetup s = CountVerdicts(5, 0);
  EXPECT_EQ(Judge(DBCODE_GB, kHigh, s.x + 100, 100, s.context, 1), 1);
  s = CountVerdicts(5, 0);
  EXPECT_EQ(Judge(DBCODE_BIG5, kFourPairs, s.x + 100, 100, s.context, 1), 1);
}

TEST(PositionalDetector, WhatCounts) {
  // Calls that have not moved (both distances 0 or 1) do not count.
  int context = NewContext(0, 0);
  for (auto [x, y] : {std::pair{1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}})
    EXPECT_EQ(Judge(DBCODE_GB, kLow, x, y, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 100, 100, context, 1), 1);

  // Kept verdicts count, and so do calls in an unknown coding.
  context = NewContext(0, 0);
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 100, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kTwoPairs, 110, 0, context, 1), 0);
  EXPECT_EQ(Judge(kUnknown, {}, 120, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 500, 500, context, 1), 0);

  // EUC-JIS and Shift-JIS calls neither count nor change the verdict.
  context = NewContext(0, 0);
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 100, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_EUCJIS, kHigh, 200, 0, context, 1), 1);
  EXPECT_EQ(Judge(DBCODE_SHIFTJIS, Times(2, kHigh), 300, 0, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_EUCJIS, kHigh, 400, 0, context, 1), 1);
  EXPECT_EQ(Judge(kUnknown, {}, 400, 0, context, 1), 0);  // not moved: not counted
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 500, 500, context, 1), 1);  // only 1 no counted
}

TEST(PositionalDetector, ContextChangeResets) {
  int context = NewContext();
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 100, 100, context, 1), 0);
  EXPECT_EQ(Judge(kUnknown, {}, 200, 200, context, 1), 0);
  // A new id in mode 1 resets: the unknown coding gives 1 again.
  EXPECT_EQ(Judge(kUnknown, {}, 200, 200, context + 0x100000, 1), 1);
  // So does a Japanese call with a new id: Entry runs for every coding.
  context = NewContext();
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 100, 100, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_SHIFTJIS, kHigh, 100, 100, context + 0x100000, 2), 1);
  EXPECT_EQ(Judge(kUnknown, {}, 100, 100, context + 0x100000, 1), 1);
  // Counts reset too: three no-verdicts, a context switch and back.
  CountSetup s = CountVerdicts(3, 0);
  Judge(kUnknown, {}, 0, 0, s.context + 0x100000, 1);
  Judge(kUnknown, {}, 0, 0, s.context, 1);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 500, 500, s.context, 1), 1);
}

// Mode 0 neither resets the memory nor stores the position, yet writes the
// verdict. Its distances are measured as a mode-1 call would measure them:
// from the stored position in the same context (from (-99, -99) in another),
// with the near limit 64.
TEST(PositionalDetector, ModeZero) {
  // Near limit 64 from the stored position.
  EXPECT_EQ(ShortAfterNo(63, 63, 0), 0);
  EXPECT_EQ(ShortAfterNo(64, 64, 0), 1);
  EXPECT_EQ(ShortAfterNo(-63, 500, 0), 0);
  // ... while modes 1 and 2 use 32.
  EXPECT_EQ(ShortAfterNo(40, 40, 1), 1);
  EXPECT_EQ(ShortAfterNo(40, 40, 2), 1);

  // The position is not stored: the next mode-1 call is measured from the
  // last mode-1 position.
  int context = NewContext(0, 100);
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 0, 100, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 900, 900, context, 0), 1);  // writes the verdict 1
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 5, 100, context, 0), 0);           // and 0 again
  EXPECT_EQ(Judge(DBCODE_GB, kTwoPairs, 10, 100, context, 1), 0);     // near (0, 100): kept

  // Another context id: no reset, distances from (-99, -99), no counting.
  context = NewContext();
  const int other = context + 0x200000;
  EXPECT_EQ(Judge(DBCODE_GB, kLow, 0, 0, context, 1), 0);
  EXPECT_EQ(Judge(kUnknown, {}, 0, 0, other, 0), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kTwoPairs, -99 + 63, 1000, other, 0), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kTwoPairs, -99 + 64, 1000, other, 0), 1);
  for (int i = 0; i < 5; ++i) Judge(DBCODE_GB, kLow, 1000 * i, 1000, other, 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 500, 500, context, 1), 1);  // nothing was counted

  // Same context: moved mode-0 calls count.
  context = NewContext(0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Judge(DBCODE_GB, kLow, 500, 500, context, 0), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 500, 500, context, 0), 0);
  // At the stored spot a mode-0 call does not count.
  context = NewContext(0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Judge(DBCODE_GB, kLow, 1, 1, context, 0), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kFourPairs, 500, 500, context, 0), 1);

  // Big5 in mode 0 uses the basic rules only, with no ladder.
  EXPECT_EQ(ShortAfterNo(5, 5, 0, DBCODE_BIG5), 1);
}

// Positions at the ends of the int range: distances do not wrap.
TEST(PositionalDetector, ExtremePositions) {
  int context = NewContext(INT_MIN, INT_MIN);
  EXPECT_EQ(Judge(DBCODE_GB, kLow, INT_MIN, INT_MIN, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kTwoPairs, INT_MAX, INT_MAX, context, 1), 1);  // far, not near
  EXPECT_EQ(Judge(DBCODE_GB, kLow, INT_MAX, INT_MAX, context, 1), 0);
  EXPECT_EQ(Judge(DBCODE_GB, kTwoPairs, INT_MAX - 31, INT_MIN, context, 1), 0);  // near in x
}

}  // namespace
