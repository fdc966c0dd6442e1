#include <gtest/gtest.h>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"

namespace {

using ByteClasses = CodingTest;

enum Test { kLead, kTrail };
struct ByteCase {
  int coding;
  Test test;
  int byte;
  int expected;
};

constexpr int kUnknown = 5;

const ByteCase kByteCases[] = {
    // Shift-JIS lead range stops at 0xEF.
    {DBCODE_SHIFTJIS, kLead, 0x81, 1}, {DBCODE_SHIFTJIS, kLead, 0x9F, 1},
    {DBCODE_SHIFTJIS, kLead, 0xE0, 1}, {DBCODE_SHIFTJIS, kLead, 0xEF, 1},
    {DBCODE_SHIFTJIS, kLead, 0x80, 0}, {DBCODE_SHIFTJIS, kLead, 0xA0, 0},
    {DBCODE_SHIFTJIS, kLead, 0xF0, 0}, {DBCODE_SHIFTJIS, kLead, 0xFC, 0},
    {DBCODE_SHIFTJIS, kLead, 0xA1, 0},
    // Shift-JIS trails: 0x40..0xFC except 0x7F.
    {DBCODE_SHIFTJIS, kTrail, 0x40, 1}, {DBCODE_SHIFTJIS, kTrail, 0x7E, 1},
    {DBCODE_SHIFTJIS, kTrail, 0x80, 1}, {DBCODE_SHIFTJIS, kTrail, 0xFC, 1},
    {DBCODE_SHIFTJIS, kTrail, 0x3F, 0}, {DBCODE_SHIFTJIS, kTrail, 0x7F, 0},
    {DBCODE_SHIFTJIS, kTrail, 0xFD, 0},
    // Big5 trails: 0x40..0x7E and 0xA1..0xFE.
    {DBCODE_BIG5, kTrail, 0x40, 1}, {DBCODE_BIG5, kTrail, 0x7E, 1},
    {DBCODE_BIG5, kTrail, 0x7F, 0}, {DBCODE_BIG5, kTrail, 0x80, 0},
    {DBCODE_BIG5, kTrail, 0xA0, 0}, {DBCODE_BIG5, kTrail, 0xA1, 1},
    {DBCODE_BIG5, kTrail, 0xFE, 1}, {DBCODE_BIG5, kTrail, 0xFF, 0},
    {DBCODE_BIG5, kLead, 0xA1, 1}, {DBCODE_BIG5, kLead, 0xA0, 0},
    // EUC codings: 0xA1..0xFE both ways; only the whole int counts.
    {DBCODE_GB, kLead, 0xFF, 0}, {DBCODE_GB, kLead, 0x1A1, 0},
    {DBCODE_GB, kLead, -95, 0}, {DBCODE_GB, kLead, 0xA1, 1},
    {DBCODE_GB, kLead, 0xFE, 1}, {DBCODE_GB, kTrail, 0x40, 0},
    {DBCODE_GB, kTrail, 0xA0, 0}, {DBCODE_GB, kTrail, 0xFE, 1},
    {DBCODE_EUCJIS, kLead, 0x8E, 0}, {DBCODE_KS, kTrail, 0xFF, 0},
    {DBCODE_KS, kTrail, 0x1A1, 0},
    // An unknown coding is treated like the EUC codings in both tests.
    {kUnknown, kLead, 0xA1, 1}, {kUnknown, kLead, 0x81, 0},
    {kUnknown, kTrail, 0xA1, 1}, {kUnknown, kTrail, 0x40, 0},
};

TEST_F(ByteClasses, LeadAndTrailRanges) {
  for (const ByteCase &c : kByteCases) {
    SetDBCoding(c.coding);
    int got = c.test == kLead ? IsDBCS1stByte(c.byte) : IsDBCS2ndByte(c.byte);
    EXPECT_EQ(got, c.expected) << "coding " << c.coding << (c.test == kLead ? " lead " : " trail ")
                               << std::hex << c.byte;
  }
}

// Every result is exactly 0 or 1, and IsDBCSValid is the conjunction of the
// two byte tests, over the whole byte space of every coding.
TEST_F(ByteClasses, ValidIsLeadAndTrailEverywhere) {
  for (int coding : {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_KS, kUnknown}) {
    SetDBCoding(coding);
    for (int lead = -1; lead <= 0x100; ++lead)
      for (int trail = -1; trail <= 0x100; ++trail) {
        int lead_ok = IsDBCS1stByte(lead), trail_ok = IsDBCS2ndByte(trail);
        ASSERT_TRUE(lead_ok == 0 || lead_ok == 1);
        ASSERT_TRUE(trail_ok == 0 || trail_ok == 1);
        ASSERT_EQ(IsDBCSValid(lead, trail), lead_ok & trail_ok)
            << coding << " " << lead << " " << trail;
      }
  }
}

TEST_F(ByteClasses, HanziValidity) {
  struct Case {
    int coding, lead, trail, expected;
  };
  for (const Case &c : {
           Case{DBCODE_GB, 0xAF, 0xA1, 0}, Case{DBCODE_GB, 0xB0, 0xA1, 1},
           Case{DBCODE_GB, 0xF8, 0xA1, 1},  // above DBP_LAST_LEAD, still passes
           Case{DBCODE_GB, 0xFE, 0xFE, 1}, Case{DBCODE_GB, 0xB0, 0x40, 0},
           Case{DBCODE_BIG5, 0xA4, 0x40, 1}, Case{DBCODE_BIG5, 0xA3, 0x40, 0},
           Case{DBCODE_SHIFTJIS, 0x88, 0x9F, 1}, Case{DBCODE_SHIFTJIS, 0x87, 0x9F, 0},
           Case{DBCODE_SHIFTJIS, 0xEF, 0xFC, 1}, Case{DBCODE_KS, 0xB0, 0xA1, 1},
           Case{DBCODE_KS, 0xAF, 0xFE, 0}, Case{DBCODE_EUCJIS, 0xB0, 0xA1, 1},
           // No first ideograph lead for an unknown coding: any valid pair.
           Case{kUnknown, 0xA1, 0xA1, 1},
       }) {
    SetDBCoding(c.coding);
    EXPECT_EQ(IsHanziValid(c.lead, c.trail), c.expected)
        << c.coding << std::hex << " " << c.lead << " " << c.trail;
  }
}

TEST_F(ByteClasses, IsDBCStringByteScan) {
  EXPECT_EQ(IsDBCString(nullptr, 5), 0);
  EXPECT_EQ(IsDBCString(nullptr, -1), 0);

  auto abc = ExactBuffer<>::FromText(std::string_view("abc", 4));  // terminator included
  EXPECT_EQ(IsDBCString(abc.chars(), -1), 0);

  auto hanzi = ExactBuffer<>{0x61, 0xB0, 0x00};
  EXPECT_EQ(IsDBCString(hanzi.chars(), -1), 1);
  EXPECT_EQ(IsDBCString(hanzi.chars(), 0), 0);
  EXPECT_EQ(IsDBCString(hanzi.chars(), 1), 0);
  EXPECT_EQ(IsDBCString(hanzi.chars(), 2), 1);

  // A positive length looks past zero bytes; exactly len bytes are read.
  auto zero_inside = ExactBuffer<>{0x61, 0x00, 0xB0};
  EXPECT_EQ(IsDBCString(zero_inside.chars(), 3), 1);
  EXPECT_EQ(IsDBCString(zero_inside.chars(), 2), 0);
  EXPECT_EQ(IsDBCString(zero_inside.chars(), -1), 0);

  // Independent of the current coding.
  SetDBCoding(DBCODE_SHIFTJIS);
  auto high = ExactBuffer<>{0x80};
  EXPECT_EQ(IsDBCString(high.chars(), 1), 1);
}

TEST_F(ByteClasses, IsDBCStringWPairScan) {
  SetDBCoding(DBCODE_GB);
  EXPECT_EQ(IsDBCStringW(nullptr, 2), 0);
  ExactBuffer<unsigned short> one{0xB0};
  EXPECT_EQ(IsDBCStringW(one.data(), 1), 0);

  ExactBuffer<unsigned short> pair{0xB0, 0xA1};
  EXPECT_EQ(IsDBCStringW(pair.data(), 2), 1);
  EXPECT_EQ(IsDBCStringW(pair.data(), 0), 0);
  EXPECT_EQ(IsDBCStringW(pair.data(), 1), 0);

  ExactBuffer<unsigned short> terminated{0xB0, 0xA1, 0x00};
  EXPECT_EQ(IsDBCStringW(terminated.data(), -1), 1);

  ExactBuffer<unsigned short> wide{0x1B0, 0xA1, 0x00};
  EXPECT_EQ(IsDBCStringW(wide.data(), 3), 0);
  EXPECT_EQ(IsDBCStringW(wide.data(), -1), 0);

  // A lead before the terminator pairs with the zero unit, which never passes.
  ExactBuffer<unsigned short> lone_lead{0x41, 0xB0, 0x00};
  EXPECT_EQ(IsDBCStringW(lone_lead.data(), -1), 0);

  // Pairs are tested at every offset, not only even ones.
  ExactBuffer<unsigned short> odd{0x41, 0xB0, 0xA1};
  EXPECT_EQ(IsDBCStringW(odd.data(), 3), 1);

  SetDBCoding(DBCODE_SHIFTJIS);
  ExactBuffer<unsigned short> sjis{0x88, 0x9F};
  EXPECT_EQ(IsDBCStringW(sjis.data(), 2), 1);
}

}  // namespace
