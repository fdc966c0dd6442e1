// Two processes and one table: while this process holds a table mapped,
// a second process that cannot find the table file converts through the
// existing mapping (Windows). The Linux form has no registry of mapping
// names, so there the second process falls back to the code page.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "qzdbcs32.h"

namespace {

int RunHelper(const char *mode) {
  const char *args[] = {mode};
  return qz::platform::testing::RunProgram(QZ_SHARE_HELPER, args, 1, QZ_SHARE_HELPER_DIR);
}

// Maps the GB table of one direction in this process.
void HoldGBTable(bool from_unicode) {
  if (from_unicode) {
    const unsigned short units[] = {0x4E2D};
    unsigned char bytes[4 + 3];
    ASSERT_EQ(Unicode2DBCS(DBCODE_GB, units, 1, bytes, 4), 2);
    ASSERT_EQ(bytes[3], DBCODE_GB) << "the table files were not found beside the test program";
  } else {
    unsigned char bytes[] = {0xB0, 0xA1, 0};
    unsigned short units[4];
    ASSERT_EQ(DBCS2Unicode(DBCODE_GB, bytes, 2, units, 3), 1);
  }
}

TEST(UnicodeSharing, SecondProcessUsesTheMappingThisOneHolds) {
  HoldGBTable(false);
  EXPECT_EQ(RunHelper("mark"), 0) << "the helper must not find the table file itself";
  EXPECT_EQ(RunHelper("platform"), 0) << "without a table the helper converts with code pages";

  HoldGBTable(true);
#if defined(_WIN32)
  EXPECT_EQ(RunHelper("mark"), DBCODE_GB) << "the helper converts through the shared mapping";
#else
  EXPECT_EQ(RunHelper("mark"), 0) << "no mapping is found by name on this platform";
#endif

  HoldGBTable(false);
  EXPECT_EQ(RunHelper("mark"), 0) << "the mapping went with this process's view";
}

}  // namespace
