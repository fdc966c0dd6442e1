// The positional detector's memory record, field by field.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "detect/detect.h"
#include "patterns.h"
#include "qzdbcs32.h"

using namespace qz;

// Comparison and printing for the assertions (found by argument lookup, so
// in the record's namespace).
namespace qz {

// A field left out here could change without the tests below noticing, so keep this in step with
// the record.
inline bool operator==(const DetectMemoryRecord &a, const DetectMemoryRecord &b) {
  return a.LastX == b.LastX && a.LastY == b.LastY && a.LastVerdict == b.LastVerdict &&
         a.YesCount == b.YesCount && a.NoCount == b.NoCount && a.LastContext == b.LastContext;
}

inline std::ostream &operator<<(std::ostream &out, const DetectMemoryRecord &m) {
  return out << "{x " << m.LastX << ", y " << m.LastY << ", verdict " << m.LastVerdict << ", yes "
             << m.YesCount << ", no " << m.NoCount << ", context " << m.LastContext << "}";
}

}  // namespace qz

namespace {

// Passes the length explicitly, so the text needs no terminator and may be empty.
int Judge(int coding, const Bytes &text, int x, int y, int context, int mode) {
  auto buf = Exact(text);
  return DbcsIsCurrentCode2(coding, buf.data(), static_cast<int>(text.size()), x, y, context, mode);
}

// DetectMemory is global and each judgement may change it, so it is saved before a test and put
// back afterwards, which keeps tests independent of their order.
class DetectMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DetectMemory; }
  void TearDown() override { DetectMemory = saved_; }

 private:
  DetectMemoryRecord saved_{};
};

bool StartsWithInitialValues() {
  // Order of the values, here and in the records below: x, y, verdict, yes count, no count,
  // context.
  const DetectMemoryRecord initial = {0, 0, 1, 0, 0, 0};
  return DetectMemory == initial && DETECT_MEMORY_INITIAL == initial;
}

TEST(DetectMemoryFresh, InitialValues) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(StartsWithInitialValues() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(DetectMemoryTest, WorkedExample) {
  DetectMemory = DETECT_MEMORY_INITIAL;
  // Context 7 differs from the stored 0, so this call opens a new record and its yes is not
  // counted. The next two calls keep the context and raise the yes count to 1 and then 2.
  EXPECT_EQ(Judge(DBCODE_BIG5, {0xA4, 0xA4}, 0, 40, 7, 2), 1);
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{0, 40, 1, 0, 0, 7}));
  EXPECT_EQ(Judge(DBCODE_BIG5, {0xB0, 0xA1}, 16, 40, 7, 2), 1);
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{16, 40, 1, 1, 0, 7}));
  EXPECT_EQ(Judge(DBCODE_BIG5, {0xB0, 0xA1}, 200, 300, 7, 2), 1);
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{200, 300, 1, 2, 0, 7}));
}

TEST_F(DetectMemoryTest, NewContextResetsAndStores) {
  DetectMemory = {5, 6, 0, 10, 20, 3};
  // Even with no bytes to judge, the changed context clears the counts 10 and 20 and sets the
  // verdict back to 1.
  EXPECT_EQ(Judge(99, {}, 7, 8, 4, 1), 1);
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{7, 8, 1, 0, 0, 4}));
  // Japanese codings go through the same entry and leave the rest.
  DetectMemory = {5, 6, 0, 10, 20, 3};
  // The context matches, yet this no is not counted: NoCount stays at 20 and only the position
  // moves.
  EXPECT_EQ(Judge(DBCODE_EUCJIS, {0xB0, 0x41}, 70, 80, 3, 2), 0);
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{70, 80, 0, 10, 20, 3}));
}

TEST_F(DetectMemoryTest, ModeZeroStoresNothingButVerdictAndCounts) {
  DetectMemory = {5, 6, 1, 10, 20, 3};
  EXPECT_EQ(Judge(DBCODE_GB, {0xB0, 0x41}, 700, 800, 3, 0), 0);
  // Position 700, 800 is not stored, but the no is: the verdict drops to 0 and NoCount goes from
  // 20 to 21.
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{5, 6, 0, 10, 21, 3}));
  // Another context: not reset, not counted.
  EXPECT_EQ(Judge(DBCODE_GB, {0xB0, 0xA1}, 700, 800, 9, 0), 1);
  // The verdict follows the new answer, while context 3 and both counts stay as the previous call
  // left them.
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{5, 6, 1, 10, 21, 3}));
}

TEST_F(DetectMemoryTest, CountsStopAtTheTop) {
  DetectMemory = {0, 0, 1, INT_MAX, INT_MAX, 3};
  EXPECT_EQ(Judge(DBCODE_GB, {0xB0, 0xA1}, 100, 100, 3, 1), 1);
  EXPECT_EQ(Judge(DBCODE_GB, {0xB0, 0x41}, 200, 200, 3, 1), 0);
  // One yes and one no have each met a full counter. Adding to INT_MAX would be signed overflow,
  // so both must stay where they are.
  EXPECT_EQ(DetectMemory, (DetectMemoryRecord{200, 200, 0, INT_MAX, INT_MAX, 3}));
  // A sum beyond the int range is still read as more than two.
  DetectMemory = {0, 0, 1, 0, INT_MAX, 3};
  // The pair that passed above with equal counts is refused here, as four copies against a record
  // of no yeses and INT_MAX noes.
  EXPECT_EQ(Judge(DBCODE_GB, Rep(4, {0xB0, 0xA1}), 100, 100, 3, 1), 0);
}

}  // namespace
