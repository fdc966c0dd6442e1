/*
 * Exercises the process-wide current coding and the lookups that depend on it. GetDBCSWord,
 * GetDBCSByte and DBCSDefChar take no coding argument and answer for the one set last, so the
 * tests call SetDBCoding before each group of queries. Expected values come from a table of 16 per
 * coding; indexes outside it and unknown codings are checked after that.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "coding_guard.h"
#include "qzdbcs32.h"

namespace {

using CodingRegistry = CodingTest;

// A fresh process starts in GB; SetDBCoding hands back the previous value.
// Runs in a child process so that it sees the library as just loaded.
TEST(CodingRegistryFreshProcess, StartsInGBAndReturnsPrevious) {
  // The threadsafe style starts the test binary afresh instead of only forking, so a coding set by
  // an earlier test is not inherited by the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int ok = GetDBCoding() == DBCODE_GB && SetDBCoding(DBCODE_BIG5) == DBCODE_GB &&
                 SetDBCoding(DBCODE_SHIFTJIS) == DBCODE_BIG5 && GetDBCoding() == DBCODE_SHIFTJIS;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CodingRegistry, AnyValueIsStoredAndReturned) {
  // The setter does not reject values that name no coding; the unknown-coding test below needs
  // this to select 5 or -1.
  for (int value : {5, 0, -1, 0x7FFFFFFF, DBCODE_KS}) {
    SetDBCoding(value);
    EXPECT_EQ(GetDBCoding(), value);
  }
}

// Expected parameter rows, one per coding, by DBP_* index.
struct ParamRow {
  int coding;
  unsigned values[16];
};
constexpr ParamRow kParams[] = {
    {DBCODE_BIG5, {2, 5401, 13060, 157, 0xF9, 0xC7, 0xA4, 4, 0xFF, 0x00, 0xA1, 0x40, 0xC7, 0xC7, 0xA169, 0xA16A}},
    {DBCODE_GB, {1, 3755, 6768, 94, 0xF7, 0xD8, 0xB0, 16, 0x7F, 0x80, 0xA1, 0xA1, 0xA4, 0xA5, 0xA1BE, 0xA1BF}},
    {DBCODE_KS, {33, 2350, 8460, 94, 0xFD, 0xC8, 0xB0, 16, 0x7F, 0x80, 0xA1, 0xA1, 0xA4, 0xA5, 0xA1BC, 0xA1BD}},
    {DBCODE_EUCJIS, {17, 2965, 6398, 94, 0xF4, 0xCF, 0xB0, 16, 0x7F, 0x80, 0xA1, 0xA1, 0xA4, 0xA5, 0xA1DA, 0xA1DB}},
    {DBCODE_SHIFTJIS, {18, 2965, 6398, 188, 0xEA, 0x98, 0x88, 8, 0xFF, 0x00, 0x81, 0x40, 0x82, 0x83, 0x8179, 0x817A}},
};

TEST_F(CodingRegistry, ParametersWordAndByte) {
  for (const auto &row : kParams) {
    SetDBCoding(row.coding);
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(testing::Message() << "coding " << row.coding << " index " << i);
      EXPECT_EQ(GetDBCSWord(i), row.values[i] & 0xFFFF);
      // Byte lookup keeps just the low half: 13060 is 0x3304, so the Big5 entry at index 2 reads
      // back as 0x04.
      EXPECT_EQ(GetDBCSByte(i), row.values[i] & 0xFF);
    }
  }
}

TEST_F(CodingRegistry, WorkedExamples) {
  SetDBCoding(DBCODE_SHIFTJIS);
  EXPECT_EQ(GetDBCSWord(DBP_OPEN_BRACKET), 0x8179);
  EXPECT_EQ(GetDBCSByte(DBP_OPEN_BRACKET), 0x79);
  SetDBCoding(DBCODE_GB);
  EXPECT_EQ(GetDBCSWord(DBP_LEVEL1_COUNT), 3755);
  EXPECT_EQ(GetDBCSByte(DBP_LEVEL1_COUNT), 0xAB);
}

TEST_F(CodingRegistry, IndexOutsideTableGivesZero) {
  for (int coding : kAllCodings) {
    SetDBCoding(coding);
    // 16 is the first index past the table. 1 << 30 has 16 zero low bits, so an index cut to a
    // short would wrongly reach entry 0, which is nonzero in each row.
    for (int index : {16, -1, 0x110, 1 << 30}) {
      EXPECT_EQ(GetDBCSWord(index), 0) << coding << " " << index;
      EXPECT_EQ(GetDBCSByte(index), 0) << coding << " " << index;
    }
  }
}

TEST_F(CodingRegistry, UnknownCodingHasNoParametersAndNoDefaultChar) {
  for (int coding : {5, 0, 3, 16, 34, -1}) {
    SetDBCoding(coding);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(GetDBCSWord(i), 0);
      EXPECT_EQ(GetDBCSByte(i), 0);
    }
    // Marker values rather than zeros, so that a write of zero would show up too.
    int lead = 0x1234, trail = 0x5678;
    DBCSDefChar(&lead, &trail);
    EXPECT_EQ(lead, 0x1234);
    EXPECT_EQ(trail, 0x5678);
  }
}

TEST_F(CodingRegistry, DefaultCharIsIdeographicSpace) {
  struct Case {
    int coding, lead, trail;
  };
  for (const Case &c : {Case{DBCODE_GB, 0xA1, 0xA1}, Case{DBCODE_EUCJIS, 0xA1, 0xA1},
                        Case{DBCODE_KS, 0xA1, 0xA1}, Case{DBCODE_BIG5, 0xA1, 0x40},
                        Case{DBCODE_SHIFTJIS, 0x81, 0x40}}) {
    SetDBCoding(c.coding);
    int lead = -1, trail = -1;
    DBCSDefChar(&lead, &trail);
    EXPECT_EQ(lead, c.lead) << c.coding;
    EXPECT_EQ(trail, c.trail) << c.coding;
  }
}

}  // namespace
