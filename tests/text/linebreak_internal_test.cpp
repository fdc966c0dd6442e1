// The line-breaking tables themselves, and the lookup over every pair.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "coding_guard.h"
#include "core/coding.h"
#include "qzdbcs32.h"
#include "text/linebreak.h"

using namespace qz;

namespace {

using Pair = std::pair<int, int>;

constexpr int kTableCodings[] = {DBCODE_BIG5, DBCODE_GB, DBCODE_EUCJIS, DBCODE_SHIFTJIS};
constexpr int kClasses[] = {LINEBREAK_LEADING, LINEBREAK_FOLLOWING, LINEBREAK_OVERFLOW,
                            LINEBREAK_NUMBER};

int FirstIdeographLead(int coding) {
  int saved = SetDBCoding(coding);
  int b = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD);
  SetDBCoding(saved);
  return b;
}

std::vector<Pair> Entries(int cls, int coding) {
  std::vector<Pair> out;
  const unsigned char *p = LineBreakTable(cls, coding);
  if (p == nullptr) return out;
  for (; p[0] != 0; p += 2) out.emplace_back(p[0], p[1]);
  return out;
}

// Sizes of the tables, by class then Big5, GB, EUC-JIS, Shift-JIS.
constexpr int kCounts[4][4] = {{34, 20, 23, 23}, {51, 29, 67, 67}, {11, 5, 5, 4}, {10, 10, 10, 10}};

TEST(LineBreakTables, CountsOrderAndBounds) {
  for (int cls : kClasses)
    for (int i = 0; i < 4; ++i) {
      int coding = kTableCodings[i];
      SCOPED_TRACE(testing::Message() << "class " << cls << " coding " << coding);
      auto entries = Entries(cls, coding);
      EXPECT_EQ(static_cast<int>(entries.size()), kCounts[cls][i]);
      for (std::size_t k = 1; k < entries.size(); ++k) EXPECT_LT(entries[k - 1], entries[k]);
      int bound = FirstIdeographLead(coding);
      for (auto [lead, trail] : entries) {
        EXPECT_LT(lead, bound);
        // Each entry is a valid double-byte character of its coding.
        int saved = SetDBCoding(coding);
        EXPECT_EQ(IsDBCSValid(lead, trail), 1) << std::hex << lead << " " << trail;
        SetDBCoding(saved);
      }
    }
}

TEST(LineBreakTables, NoTablesForOtherCodings) {
  for (int cls : kClasses)
    for (int coding : {DBCODE_KS, 0, 3, -1}) EXPECT_EQ(LineBreakTable(cls, coding), nullptr);
  EXPECT_EQ(LineBreakTable(4, DBCODE_GB), nullptr);
  EXPECT_EQ(LineBreakTable(-1, DBCODE_GB), nullptr);
}

// Standard Shift-JIS to EUC-JIS arithmetic (JIS X 0208 rows two to a
// Shift-JIS lead byte), written here apart from the library's own.
Pair ShiftJISToEuc(Pair s) {
  auto [s1, s2] = s;
  int row = (s1 < 0xA0 ? s1 - 0x81 : s1 - 0xC1) * 2 + 1;
  int cell;
  if (s2 >= 0x9F) {
    ++row;
    cell = s2 - 0x9F + 1;
  } else {
    cell = s2 - (s2 >= 0x80 ? 0x41 : 0x40) + 1;
  }
  return {row + 0xA0, cell + 0xA0};
}

// The two Japanese forms class the same characters, with one exception:
// 」 hangs past the margin in EUC-JIS only.
TEST(LineBreakTables, ShiftJISAndEucJISHoldTheSameCharacters) {
  for (int cls : kClasses) {
    SCOPED_TRACE(testing::Message() << "class " << cls);
    std::vector<Pair> converted;
    for (Pair p : Entries(cls, DBCODE_SHIFTJIS)) converted.push_back(ShiftJISToEuc(p));
    std::vector<Pair> euc = Entries(cls, DBCODE_EUCJIS);
    if (cls == LINEBREAK_OVERFLOW) {
      std::erase(euc, Pair{0xA1, 0xD7});
    }
    EXPECT_EQ(converted, euc);  // the arithmetic keeps the order, too
  }
}

// The routines answer 1 for exactly the entries of their table, over every
// pair of byte values (and a few values outside them).
TEST(LineBreakLookup, ExactlyTheTableEntriesOverEveryPair) {
  using Fn = int (*)(int, int);
  const Fn kFns[] = {IsLeadingChar, IsFollowingChar, IsOverflowChar, IsNumberChar};
  int saved = GetDBCoding();
  for (int coding : kTableCodings) {
    SetDBCoding(coding);
    for (int cls : kClasses) {
      auto entries = Entries(cls, coding);
      std::set<Pair> in(entries.begin(), entries.end());
      for (int lead = -1; lead <= 0x100; ++lead)
        for (int trail = -1; trail <= 0x100; ++trail) {
          int expected = in.count({lead, trail}) ? 1 : 0;
          ASSERT_EQ(kFns[cls](lead, trail), expected)
              << "coding " << coding << " class " << cls << std::hex << " " << lead << " "
              << trail;
        }
    }
  }
  SetDBCoding(saved);
}

}  // namespace
