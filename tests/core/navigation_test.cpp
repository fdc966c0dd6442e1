/*
 * Checks stepping forward, stepping backward and the boundary test over double-byte text, through
 * both the offset calls and the pointer calls. Going forward, the byte at hand settles the step;
 * going backward, a low last byte may be a single or a trail, and Shift-JIS and Big5 then rescan
 * from an earlier point. Hand-made cases pin down each rule, and random text then compares the
 * three operations with known character starts. The routines read the current coding, so it has to
 * be set before they are called.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"

namespace {

using Navigation = CodingTest;

// "a", one hanzi, "b", terminator.
TEST_F(Navigation, GBWorkedExample) {
  SetDBCoding(DBCODE_GB);
  ExactBuffer<> s{0x61, 0xB0, 0xA1, 0x62, 0x00};
  EXPECT_EQ(DBCSNextChar(s.data(), 0), 1);
  EXPECT_EQ(DBCSNextChar(s.data(), 1), 3);
  EXPECT_EQ(DBCSNextChar(s.data(), 3), 4);
  EXPECT_EQ(DBCSPrevChar(s.data(), 4), 3);
  EXPECT_EQ(DBCSPrevChar(s.data(), 3), 1);
  EXPECT_EQ(DBCSPrevChar(s.data(), 1), 0);
  EXPECT_EQ(DBCSPrevChar(s.data(), 0), 0);
  for (int pos : {0, 1, 3, 4}) EXPECT_EQ(IsDBCursorChar(s.data(), pos), 1) << pos;
  EXPECT_EQ(IsDBCursorChar(s.data(), 2), 0);
}

// DBCSPrevChar(s, len) over text of exactly len bytes: the routine may
// read s[0..len) and nothing else.
struct PrevCase {
  const char *what;
  int coding;
  std::vector<int> text;
  // Offset where the last character of text begins, which is the answer when stepping back from
  // its end.
  int expected;
};

// In 41 83 41 the rescan goes 0, 1 and meets the byte before last, so the answer is 1. In 83 83 41
// it goes 0, 2 and jumps over offset 1, so the last byte stands alone at 2. GB does no rescan: B0
// B0 B0 gives 1, though a forward walk would have boundaries at 0 and 2.
const PrevCase kPrevCases[] = {
    {"SJIS pair decided by high trail", DBCODE_SHIFTJIS, {0x88, 0x9F}, 0},
    {"SJIS rescan from start: 83 41 is a pair", DBCODE_SHIFTJIS, {0x41, 0x83, 0x41}, 1},
    {"SJIS 83 83 is a pair, 41 alone", DBCODE_SHIFTJIS, {0x83, 0x83, 0x41}, 2},
    {"SJIS rescan starts at the space", DBCODE_SHIFTJIS, {0x78, 0x20, 0x83, 0x41}, 2},
    {"SJIS non-lead before the end", DBCODE_SHIFTJIS, {0x41, 0x42}, 1},
    {"Big5 rescan: A4 40 is a pair", DBCODE_BIG5, {0x41, 0xA4, 0x40}, 1},
    {"Big5 rescan: last 40 alone", DBCODE_BIG5, {0xA4, 0x40, 0x40}, 2},
    {"Big5 0xFF counts as a lead in the rescan", DBCODE_BIG5, {0xFF, 0xA4, 0x40}, 2},
    {"Big5 high pair", DBCODE_BIG5, {0xA4, 0xA1}, 0},
    {"GB decides from two bytes", DBCODE_GB, {0xB0, 0xB0, 0xB0}, 1},
    {"EUC-JIS decides from two bytes", DBCODE_EUCJIS, {0xB0, 0xB0, 0xB0}, 1},
    {"KS decides from two bytes", DBCODE_KS, {0xB0, 0xB0, 0xB0}, 1},
    {"GB low trail is a single", DBCODE_GB, {0xB0, 0x41}, 1},
    {"unknown coding like GB", 5, {0xB0, 0x41}, 1},
    {"unknown coding pair", 5, {0xB0, 0xB1}, 0},
    {"one byte", DBCODE_GB, {0xB0}, 0},
};

TEST_F(Navigation, PrevCharCases) {
  for (const PrevCase &c : kPrevCases) {
    SetDBCoding(c.coding);
    // No terminator is added, so a read at s[len] would fall outside the buffer.
    ExactBuffer<> s(c.text.size());
    for (std::size_t i = 0; i < c.text.size(); ++i) s[i] = static_cast<unsigned char>(c.text[i]);
    EXPECT_EQ(DBCSPrevChar(s.data(), s.isize()), c.expected) << c.what;
    EXPECT_EQ(DBCSPrev(s.data() + s.size(), s.data()), s.data() + c.expected) << c.what;
  }
}

TEST_F(Navigation, PrevNeverGoesBeforeBegin) {
  for (int coding : kAllCodings) {
    SetDBCoding(coding);
    // With a single byte there is no second byte back to look at; stepping from offset 1 must
    // return the start without reading in front of it.
    ExactBuffer<> s{0x81};
    EXPECT_EQ(DBCSPrev(s.data(), s.data()), s.data());
    EXPECT_EQ(DBCSPrev(s.data() + 1, s.data()), s.data());
  }
}

TEST_F(Navigation, NextOnLeadBeforeTerminatorStepsPastIt) {
  for (int coding : kAllCodings) {
    SetDBCoding(coding);
    // 0xB0 is not a lead byte in Shift-JIS, where it would be stepped over alone, so that coding
    // needs a lead of its own.
    int lead = coding == DBCODE_SHIFTJIS ? 0x88 : 0xB0;
    ExactBuffer<> s{lead, 0x00};
    // The lead takes the zero along as its trail. A loop that stops only on a zero at the current
    // position would therefore run past the end of such text.
    EXPECT_EQ(DBCSNext(s.data()), s.data() + 2);
    EXPECT_EQ(DBCSNext(s.data() + 1), s.data() + 2);
  }
}

TEST_F(Navigation, CursorOnControlByteIsBoundary) {
  SetDBCoding(DBCODE_BIG5);
  // The byte at the cursor is examined first: a space there is a boundary
  // even right after a lead byte.
  ExactBuffer<> s{0xA4, 0x20};
  EXPECT_EQ(IsDBCursorChar(s.data(), 1), 1);
  // 0x40 is above 0x20, so the scan goes back to offset 0; the lead 0xA4 then takes two bytes and
  // lands on 2, making offset 1 the middle of a pair.
  ExactBuffer<> t{0xA4, 0x40};
  EXPECT_EQ(IsDBCursorChar(t.data(), 1), 0);
  EXPECT_EQ(IsDBCursorChar(t.data(), -3), 1);
}

// Random well-formed text of each coding: the boundaries a forward walk
// finds are exactly those the backward step and the boundary test agree on.
// (Shift-JIS text here has no half-width katakana: after a trail byte in
// the lead range, a katakana byte is where the two-byte backward guess
// is knowingly wrong.)
std::vector<unsigned char> RandomText(int coding, std::mt19937 &rng, std::vector<int> &starts) {
  std::vector<unsigned char> text;
  auto pick = [&](int lo, int hi) { return static_cast<unsigned char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  for (int n = 0; n < 400; ++n) {
    starts.push_back(static_cast<int>(text.size()));
    int kind = pick(0, 9);
    if (kind < 3) {
      // Bytes of 0x20 or less are mixed in because rescans restart at them. Zero is left out, so
      // the only terminator is the one the caller adds.
      text.push_back(kind == 0 ? pick(0x01, 0x20) : pick(0x21, 0x7E));
      continue;
    }
    switch (coding) {
      case DBCODE_BIG5:
        text.push_back(pick(0xA1, 0xFE));
        text.push_back(pick(0, 1) ? pick(0x40, 0x7E) : pick(0xA1, 0xFE));
        break;
      case DBCODE_SHIFTJIS: {
        text.push_back(pick(0, 1) ? pick(0x81, 0x9F) : pick(0xE0, 0xEF));
        unsigned char t;
        // Draws again on 0x7F, the one value inside this range that is not a valid trail.
        do t = pick(0x40, 0xFC); while (t == 0x7F);
        text.push_back(t);
        break;
      }
      default:
        text.push_back(pick(0xA1, 0xFE));
        text.push_back(pick(0xA1, 0xFE));
    }
  }
  // The end counts as a boundary too, so that the last character also has a successor in starts.
  starts.push_back(static_cast<int>(text.size()));
  return text;
}

TEST_F(Navigation, RandomTextAgreesWithForwardWalk) {
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 rng(20261222);
  for (int coding : kAllCodings) {
    SetDBCoding(coding);
    for (int round = 0; round < 20; ++round) {
      std::vector<int> starts;
      std::vector<unsigned char> text = RandomText(coding, rng, starts);
      // The extra byte holds the terminator, which the boundary test examines when the cursor is
      // at the end of the text.
      ExactBuffer<> s(text.size() + 1);
      std::copy(text.begin(), text.end(), s.data());
      s[text.size()] = 0;
      std::vector<bool> boundary(text.size() + 1, false);
      for (int b : starts) boundary[b] = true;
      for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        ASSERT_EQ(DBCSNextChar(s.data(), starts[k]), starts[k + 1]) << coding;
        // The backward step is asked only from true character starts; from the middle of a pair
        // its answer would have no meaning here.
        ASSERT_EQ(DBCSPrevChar(s.data(), starts[k + 1]), starts[k]) << coding;
      }
      // Covers offsets inside pairs as well, where the expected result is 0.
      for (int pos = 0; pos <= static_cast<int>(text.size()); ++pos)
        ASSERT_EQ(IsDBCursorChar(s.data(), pos), boundary[pos] ? 1 : 0) << coding << " at " << pos;
    }
  }
}

}  // namespace
