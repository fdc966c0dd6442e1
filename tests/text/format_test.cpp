// Numbers, dates and times in words, through the public interface, into
// buffers of exactly the room each routine states.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"

namespace {

using FormatWords = CodingTest;

// Each room is the longest result plus its terminator: 99999 takes nine two-byte characters, so 18
// + 1 = 19, and "-2147483648" takes 11 + 1 = 12. Dates reach 44 bytes and times 29 when INT_MIN
// stands in every place.
constexpr std::size_t kNumberRoom = 19, kDigitsRoom = 12, kDateRoom = 45, kTimeRoom = 30;

// The words of each coding: 零 to 九, then 十 百 千 万 (萬).
struct Words {
  int coding;
  const char *name;
  // A digit's word sits at the index equal to its value, and the units follow at 10 to 13. Gb and
  // Spell both index by these positions, so the order must be the same in every row.
  const char *w[14];
};
// GB has to stay the first row, because Gb takes its bytes from kWords[0].
const Words kWords[] = {
    {DBCODE_GB, "GB",
     {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5", "\xC1\xF9",
      "\xC6\xDF", "\xB0\xCB", "\xBE\xC5", "\xCA\xAE", "\xB0\xD9", "\xC7\xA7", "\xCD\xF2"}},
    {DBCODE_BIG5, "Big5",
     {"\xB9\x73", "\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C", "\xA4\xAD", "\xA4\xBB",
      "\xA4\x43", "\xA4\x4B", "\xA4\x45", "\xA4\x51", "\xA6\xCA", "\xA4\x64", "\xB8\x55"}},
    {DBCODE_EUCJIS, "EUC-JIS",
     {"\xCE\xED", "\xB0\xEC", "\xC6\xF3", "\xBB\xB0", "\xBB\xCD", "\xB8\xDE", "\xCF\xBB",
      "\xBC\xB7", "\xC8\xAC", "\xB6\xE5", "\xBD\xBD", "\xC9\xB4", "\xC0\xE9", "\xCB\xFC"}},
    {DBCODE_SHIFTJIS, "Shift-JIS",
     {"\x97\xEB", "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C", "\x8C\xDC", "\x98\x5A",
      "\x8E\xB5", "\x94\xAA", "\x8B\xE3", "\x8F\x5C", "\x95\x53", "\x90\xE7", "\x96\x9C"}},
};

// Formats n in whatever coding the caller has set. The string is read up to the terminator and its
// size compared with the returned length, so the length must leave the terminator out.
std::string Number(int n) {
  ExactBuffer<char> buf(kNumberRoom);
  int len = FormatDBCSNumber(buf.data(), n);
  std::string s(buf.data());
  EXPECT_EQ(len, static_cast<int>(s.size())) << n;
  return s;
}

// The GB numbers, words spelled with the characters they stand for.
std::string Gb(const char *spelled) {
  // Same order as Words::w, so that the index of a match here also picks the coded bytes there.
  static const char *const kChars[14] = {"零", "一", "二", "三", "四", "五", "六",
                                         "七", "八", "九", "十", "百", "千", "万"};
  std::string out;
  for (const char *p = spelled; *p;) {
    bool found = false;
    for (int i = 0; i < 14; ++i) {
      // The length of each spelled character is measured, not assumed, so p moves past one whole
      // character whatever encoding the literals have.
      std::size_t k = std::strlen(kChars[i]);
      if (std::strncmp(p, kChars[i], k) == 0) {
        out += kWords[0].w[i];
        p += k;
        found = true;
        break;
      }
    }
    if (!found) out += *p++;  // ASCII digits stay as they are
  }
  return out;
}

TEST_F(FormatWords, GBNumbers) {
  SetDBCoding(DBCODE_GB);
  struct Case {
    int n;
    const char *spelled;
    // Counted in bytes, two to a word character and one to an ASCII digit: 九万零九百零九 is seven
    // characters, 14 bytes. It is written by hand so that it does not depend on Gb.
    int length;
  };
  // With words available, zero and every negative number give an empty string. The change to
  // digits is tried on both sides, at 99999 and 100000.
  const Case kCases[] = {
      {0, "", 0},           {-5, "", 0},           {-99999, "", 0},      {INT_MIN, "", 0},
      {1, "一", 2},          {10, "十", 2},          {11, "十一", 4},        {19, "十九", 4},
      {20, "二十", 4},        {21, "二十一", 6},       {100, "一百", 4},       {101, "一百零一", 8},
      {110, "一百一十", 8},     {111, "一百一十一", 10},   {1000, "一千", 4},      {1001, "一千零一", 8},
      {1010, "一千零一十", 10},  {1100, "一千一百", 8},    {10000, "一万", 4},     {10001, "一万零一", 8},
      {10010, "一万零一十", 10}, {10100, "一万零一百", 10}, {11000, "一万一千", 8},
      {20020, "二万零二十", 10}, {90909, "九万零九百零九", 14}, {99999, "九万九千九百九十九", 18},
      {100000, "100000", 6}, {INT_MAX, "2147483647", 10},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(testing::Message() << "n = " << c.n);
    std::string s = Number(c.n);
    EXPECT_EQ(s, Gb(c.spelled));
    EXPECT_EQ(static_cast<int>(s.size()), c.length);
  }
}

TEST_F(FormatWords, BigFiveTenThousand) {
  SetDBCoding(DBCODE_BIG5);
  EXPECT_EQ(Number(10000), "\xA4\x40\xB8\x55");  // 一萬
}

// The numerals written a second way: the decimal places from the highest
// nonzero one down, one 零 for each run of zero places between two nonzero
// places, and 十 without 一 when the number starts at the tens.
std::string Spell(int n, const Words &words) {
  // Indices into Words::w for the unit of each place, from 万 down to 十. The ones place has no
  // unit, marked -1.
  static const int kUnit[5] = {13, 12, 11, 10, -1};
  // The first digit is not reduced modulo 10, so n must lie in 0 to 99999; a larger n would index
  // past the words. 90909 gives 9, 0, 9, 0, 9.
  int digits[5] = {n / 10000, n / 1000 % 10, n / 100 % 10, n / 10 % 10, n % 10};
  std::string out;
  bool started = false, gap = false;
  for (int place = 0; place < 5; ++place) {
    int d = digits[place];
    if (d == 0) {
      // Zeros before the first nonzero place leave gap false, so they print nothing. A run of
      // zeros only sets it again, so 1001 gets a single 零, and after trailing zeros, as in 1100,
      // no later digit comes to print it.
      gap = started;
      continue;
    }
    if (gap) out += words.w[0];
    gap = false;
    // 11 loses its 一 and becomes 十一, while 111 has already started at the hundreds and keeps it:
    // 一百一十一.
    if (!(place == 3 && d == 1 && !started)) out += words.w[d];
    if (kUnit[place] >= 0) out += words.w[kUnit[place]];
    started = true;
  }
  return out;
}

// Spell serves as a second, independent answer for all 99999 numbers in each of the four codings.
// The asserts end the test at the first mismatch instead of reporting thousands.
TEST_F(FormatWords, EveryNumberInEveryCoding) {
  for (const auto &words : kWords) {
    SetDBCoding(words.coding);
    for (int n = 1; n <= 99999; ++n) {
      ExactBuffer<char> buf(kNumberRoom);
      int len = FormatDBCSNumber(buf.data(), n);
      // The text is cut by the returned length here, not by the terminator, so a wrong length
      // shows up as a wrong string. The terminator then needs its own check below.
      ASSERT_EQ(std::string(buf.data(), static_cast<std::size_t>(len)), Spell(n, words))
          << words.name << " " << n;
      ASSERT_EQ(buf[static_cast<std::size_t>(len)], '\0');
    }
  }
}

// Digits where there are no words, and for 100000 and up everywhere; the
// longest digit string fits the 12 bytes stated for it.
TEST_F(FormatWords, NumbersInDigits) {
  struct Case {
    int coding, n;
    const char *expected;
  };
  // Ids 5 and -1 are answered in digits just as KS is. Zero depends on the coding: "0" here, but
  // an empty string in GB.
  const Case kCases[] = {
      {DBCODE_KS, 12, "12"},         {DBCODE_KS, -5, "-5"},         {DBCODE_KS, 0, "0"},
      {5, 12, "12"},                 {-1, 99999, "99999"},          {DBCODE_KS, INT_MIN, "-2147483648"},
      {DBCODE_GB, 100000, "100000"}, {DBCODE_BIG5, 123456, "123456"},
      {DBCODE_SHIFTJIS, INT_MAX, "2147483647"},
  };
  for (const auto &c : kCases) {
    SetDBCoding(c.coding);
    // The smaller room is enough only because every case here comes out in digits; the words for
    // 99999 would need 19 bytes.
    ExactBuffer<char> buf(kDigitsRoom);
    int len = FormatDBCSNumber(buf.data(), c.n);
    EXPECT_STREQ(buf.data(), c.expected) << c.coding << " " << c.n;
    EXPECT_EQ(len, static_cast<int>(std::strlen(c.expected)));
  }
}

// Shared by Dates and Times. Times passes only a and b on and leaves c at 0.
struct DateTimeCase {
  int coding;
  int a, b, c;  // year, month, day, or hour, minute
  const char *expected;
};

TEST_F(FormatWords, Dates) {
  // The values are printed without a range check, as month 13 and day 0 show. In the hyphen form
  // month and day are padded to two places, and a sign takes one of them: -5 stays "-5", while 123
  // is printed whole. The longest case is three numbers of 11 bytes, three words of 2 and five
  // spaces, 44 in all.
  const DateTimeCase kCases[] = {
      {DBCODE_GB, 2004, 12, 9, "2004 \xC4\xEA 12 \xD4\xC2 9 \xC8\xD5"},
      {DBCODE_BIG5, 2004, 12, 9, "2004 \xA6\x7E 12 \xA4\xEB 9 \xA4\xE9"},
      {DBCODE_EUCJIS, 1999, 1, 31, "1999 \xC7\xAF 1 \xB7\xEE 31 \xC6\xFC"},
      {DBCODE_SHIFTJIS, 2024, 13, 0, "2024 \x94\x4E 13 \x8C\x8E 0 \x93\xFA"},
      {DBCODE_KS, 2004, 12, 9, "2004-12-09"},
      {7, 2004, 1, 2, "2004-01-02"},
      {DBCODE_KS, -1, -5, 123, "-1--5-123"},
      {DBCODE_GB, INT_MIN, INT_MIN, INT_MIN,
       "-2147483648 \xC4\xEA -2147483648 \xD4\xC2 -2147483648 \xC8\xD5"},  // the longest: 44
      {DBCODE_KS, INT_MIN, INT_MIN, INT_MIN, "-2147483648--2147483648--2147483648"},
  };
  for (const auto &c : kCases) {
    SetDBCoding(c.coding);
    ExactBuffer<char> buf(kDateRoom);
    int len = FormatDBCSDate(buf.data(), c.a, c.b, c.c);
    EXPECT_STREQ(buf.data(), c.expected) << c.coding << " " << c.a;
    EXPECT_EQ(len, static_cast<int>(std::strlen(c.expected)));
  }
  SetDBCoding(DBCODE_GB);
  ExactBuffer<char> buf(kDateRoom);
  // Counted by hand, apart from strlen: 4 + 2 + 1 bytes of digits, three words of 2 and five
  // spaces make 18.
  EXPECT_EQ(FormatDBCSDate(buf.data(), 2004, 12, 9), 18);
  EXPECT_EQ(FormatDBCSDate(buf.data(), INT_MIN, INT_MIN, INT_MIN), 44);
}

TEST_F(FormatWords, Times) {
  // Minute 75 is printed as given. The colon form pads both numbers to two places, so 9 and 5 give
  // "09:05", but it never shortens a longer one such as 4567. The longest case is 11 + 2 + 11 + 2
  // bytes and three spaces, 29.
  const DateTimeCase kCases[] = {
      {DBCODE_GB, 9, 5, 0, "9 \xCA\xB1 5 \xB7\xD6"},
      {DBCODE_BIG5, 23, 59, 0, "23 \xAE\xC9 59 \xA4\xC0"},
      {DBCODE_EUCJIS, 0, 0, 0, "0 \xBB\xFE 0 \xCA\xAC"},
      {DBCODE_SHIFTJIS, 12, 75, 0, "12 \x8E\x9E 75 \x95\xAA"},
      {DBCODE_KS, 9, 5, 0, "09:05"},
      {0, 123, 4567, 0, "123:4567"},
      {DBCODE_KS, -3, -4, 0, "-3:-4"},
      {DBCODE_SHIFTJIS, INT_MIN, INT_MIN, 0,
       "-2147483648 \x8E\x9E -2147483648 \x95\xAA"},  // the longest: 29
      {DBCODE_KS, INT_MIN, INT_MAX, 0, "-2147483648:2147483647"},
  };
  for (const auto &c : kCases) {
    SetDBCoding(c.coding);
    ExactBuffer<char> buf(kTimeRoom);
    int len = FormatDBCSTime(buf.data(), c.a, c.b);
    EXPECT_STREQ(buf.data(), c.expected) << c.coding << " " << c.a;
    EXPECT_EQ(len, static_cast<int>(std::strlen(c.expected)));
  }
  SetDBCoding(DBCODE_GB);
  ExactBuffer<char> buf(kTimeRoom);
  // Two digits, two words of 2 bytes and three spaces.
  EXPECT_EQ(FormatDBCSTime(buf.data(), 9, 5), 9);
}

}  // namespace
