// Line-breaking classes through the public interface.
#include <gtest/gtest.h>

#include "coding_guard.h"
#include "qzdbcs32.h"

namespace {

using LineBreak = CodingTest;

using ClassFn = int (*)(int, int);

// One call and its answer. The routine's name is kept as text beside the pointer because a
// function pointer cannot print its own name when a case fails.
struct ClassCase {
  int coding;
  const char *routine;
  ClassFn fn;
  int lead, trail, expected;
};

// Many cases sit at an edge: the first or last entry of a table, or the code just past it, as with
// 0xA3 0xFB and 0xA3 0xFC. Others pair opposites, such as 【, which is leading but not following.
// The pair 0x00 0x00 matches the bytes that end a table, so a search that compared before looking
// for the end would wrongly answer 1.
const ClassCase kCases[] = {
    // GB
    {DBCODE_GB, "leading", IsLeadingChar, 0xA1, 0xBE, 1},      // 【
    {DBCODE_GB, "following", IsFollowingChar, 0xA1, 0xBF, 1},  // 】
    {DBCODE_GB, "following", IsFollowingChar, 0xA1, 0xBE, 0},  // 【
    {DBCODE_GB, "overflow", IsOverflowChar, 0xA3, 0xAC, 1},    // ，
    {DBCODE_GB, "number", IsNumberChar, 0xA3, 0xB5, 1},        // ５
    {DBCODE_GB, "number", IsNumberChar, 0xA3, 0xBA, 0},        // ：
    {DBCODE_GB, "following", IsFollowingChar, 0xB0, 0xA1, 0},  // an ideograph
    {DBCODE_GB, "leading", IsLeadingChar, 0xA1, 0xAE, 1},      // first entry
    {DBCODE_GB, "leading", IsLeadingChar, 0xA3, 0xFB, 1},      // last entry
    {DBCODE_GB, "leading", IsLeadingChar, 0xA3, 0xFC, 0},      // just past it
    {DBCODE_GB, "following", IsFollowingChar, 0xA3, 0xFD, 1},
    {DBCODE_GB, "following", IsFollowingChar, 0x00, 0x00, 0},  // the terminator is no entry
    // Big5
    {DBCODE_BIG5, "following", IsFollowingChar, 0xA1, 0x41, 1},  // ，
    {DBCODE_BIG5, "number", IsNumberChar, 0xA2, 0xAF, 1},        // ０
    {DBCODE_BIG5, "number", IsNumberChar, 0xA2, 0xB8, 1},        // ９
    {DBCODE_BIG5, "number", IsNumberChar, 0xA3, 0xB0, 0},
    {DBCODE_BIG5, "leading", IsLeadingChar, 0xA2, 0x47, 1},     // ￡, the last
    {DBCODE_BIG5, "following", IsFollowingChar, 0xA2, 0x58, 1},  // °, the last
    {DBCODE_BIG5, "overflow", IsOverflowChar, 0xA1, 0xA8, 1},    // ”
    {DBCODE_BIG5, "leading", IsLeadingChar, 0xA4, 0x40, 0},      // 一
    // Shift-JIS
    {DBCODE_SHIFTJIS, "leading", IsLeadingChar, 0x81, 0xE7, 1},      // ∫
    {DBCODE_SHIFTJIS, "leading", IsLeadingChar, 0x82, 0x9B, 1},      // row-3 position
    {DBCODE_SHIFTJIS, "following", IsFollowingChar, 0x81, 0xE2, 1},  // ≫
    {DBCODE_SHIFTJIS, "following", IsFollowingChar, 0x82, 0xA1, 1},  // ぃ
    {DBCODE_SHIFTJIS, "following", IsFollowingChar, 0x83, 0x96, 1},  // ヶ
    {DBCODE_SHIFTJIS, "following", IsFollowingChar, 0x83, 0x97, 0},
    {DBCODE_SHIFTJIS, "overflow", IsOverflowChar, 0x81, 0x76, 0},    // 」
    {DBCODE_SHIFTJIS, "number", IsNumberChar, 0x88, 0x9F, 0},        // 亜
    {DBCODE_SHIFTJIS, "number", IsNumberChar, 0x82, 0x4F, 1},        // ０
    // EUC-JIS
    {DBCODE_EUCJIS, "overflow", IsOverflowChar, 0xA1, 0xD7, 1},      // 」
    {DBCODE_EUCJIS, "following", IsFollowingChar, 0xA5, 0xF6, 1},    // ヶ
    {DBCODE_EUCJIS, "following", IsFollowingChar, 0xA1, 0xBC, 1},    // ー
    {DBCODE_EUCJIS, "leading", IsLeadingChar, 0xA3, 0xA8, 1},        // row-3 position
    {DBCODE_EUCJIS, "number", IsNumberChar, 0xA3, 0xB9, 1},          // ９
    {DBCODE_EUCJIS, "number", IsNumberChar, 0xB0, 0xA1, 0},          // 亜
};

TEST_F(LineBreak, Cases) {
  for (const auto &c : kCases) {
    // std::hex comes after the coding id, so the id prints in decimal and only the two bytes in
    // hexadecimal.
    SCOPED_TRACE(testing::Message() << "coding " << c.coding << " " << c.routine << std::hex
                                    << " 0x" << c.lead << " 0x" << c.trail);
    // The class routines take only the two bytes and look them up in the current coding, so it
    // must be set before each call.
    SetDBCoding(c.coding);
    EXPECT_EQ(c.fn(c.lead, c.trail), c.expected);
  }
}

// KS has no tables, nor has any other coding id: nothing is in any class.
TEST_F(LineBreak, NoClassesWithoutTables) {
  // Besides KS these are ids that name no coding with tables, including a negative one and the
  // largest int, which would run far out of bounds if an id were used as an index unchecked.
  for (int coding : {DBCODE_KS, 0, 5, -1, 0x7FFFFFFF}) {
    SetDBCoding(coding);
    for (int lead = 0; lead <= 0xFF; ++lead)
      for (int trail = 0; trail <= 0xFF; ++trail) {
        // The four answers are joined with OR, so the result is 0 only if each of them is 0; no
        // two nonzero answers can cancel out. One assert thus covers all four routines for each of
        // the 65536 pairs.
        ASSERT_EQ(IsLeadingChar(lead, trail) | IsFollowingChar(lead, trail) |
                      IsOverflowChar(lead, trail) | IsNumberChar(lead, trail),
                  0)
            << coding << std::hex << " " << lead << " " << trail;
      }
  }
}

// Nothing at or above the first ideograph lead is in a class, whatever the
// trail byte.
TEST_F(LineBreak, NothingFromTheFirstIdeographLeadOn) {
  // The bound belongs to the current coding, so GetDBCSByte must be asked after SetDBCoding.
  // Asking once before the loop would apply one coding's bound to all four. The leads run on to
  // 0x100, one past the largest byte value.
  for (int coding : {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS}) {
    SetDBCoding(coding);
    for (int lead = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD); lead <= 0x100; ++lead)
      for (int trail = 0; trail <= 0xFF; ++trail)
        ASSERT_EQ(IsLeadingChar(lead, trail) + IsFollowingChar(lead, trail) +
                      IsOverflowChar(lead, trail) + IsNumberChar(lead, trail),
                  0);
  }
}

// Every full-width digit is a number character and nothing else is.
TEST_F(LineBreak, DigitsAreTheTenConsecutiveCodes) {
  // zero_trail is the trail byte of ０, and the other nine digits follow it without a gap under the
  // same lead byte.
  struct Digits {
    int coding, lead, zero_trail;
  };
  for (auto d : {Digits{DBCODE_GB, 0xA3, 0xB0}, Digits{DBCODE_EUCJIS, 0xA3, 0xB0},
                 Digits{DBCODE_BIG5, 0xA2, 0xAF}, Digits{DBCODE_SHIFTJIS, 0x82, 0x4F}}) {
    SetDBCoding(d.coding);
    int count = 0;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      // An int, so that it compares directly with the routine's answer, which must be exactly 1
      // and not merely nonzero. The range leaves out its upper end: in GB the trails 0xB0 to 0xB9
      // count and 0xBA does not; in Shift-JIS they are 0x4F to 0x58.
      int is_digit = trail >= d.zero_trail && trail < d.zero_trail + 10;
      EXPECT_EQ(IsNumberChar(d.lead, trail), is_digit) << std::hex << trail;
      // Adds the answers themselves, not is_digit, so the total below comes from the routine
      // alone.
      count += IsNumberChar(d.lead, trail);
    }
    EXPECT_EQ(count, 10);
  }
}

}  // namespace
