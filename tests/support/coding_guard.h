// Restores the process-wide current coding after each test.
#pragma once

#include <gtest/gtest.h>

#include "qzdbcs32.h"

class CodingTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetDBCoding(); }
  void TearDown() override { SetDBCoding(saved_); }

 private:
  int saved_ = DBCODE_GB;
};

// The five codings, for parameterised tests and loops.
inline constexpr int kAllCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS,
                                      DBCODE_KS};
