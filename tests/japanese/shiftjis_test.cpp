// Shift-JIS <-> EUC-JP: characters, in-place strings and half-width kana.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "exact_buffer.h"
#include "qzdbcs32.h"
#include "reference.h"

namespace {

struct CharCase {
  int in_lead, in_trail, out_lead, out_trail;
};

// The direction of a conversion, as a column of the tables of cases.
enum Direction { kToEuc, kToShiftJis };

const char *Name(Direction d) { return d == kToEuc ? "Shift-JIS to EUC" : "EUC to Shift-JIS"; }

void ConvertChar(Direction d, int *lead, int *trail) {
  if (d == kToEuc)
    Conv_ShiftJIS_To_EUC_Char(lead, trail);
  else
    Conv_EUC_To_ShiftJIS_Char(lead, trail);
}

void ConvertStr(Direction d, unsigned char *start, unsigned char *end) {
  if (d == kToEuc)
    Conv_ShiftJIS_To_EUC_Str(start, end);
  else
    Conv_EUC_To_ShiftJIS_Str(start, end);
}

// A buffer holding text, then the byte that stands at the end position.
ExactBuffer<> TextWithEndByte(const Bytes &text, int end_byte) {
  ExactBuffer<> b(text.size() + 1);
  std::copy(text.begin(), text.end(), b.data());
  b[text.size()] = static_cast<unsigned char>(end_byte);
  return b;
}

Bytes Contents(ExactBuffer<> &b, std::size_t n) { return Bytes(b.data(), b.data() + n); }

// ---- Characters ---------------------------------------------------------

TEST(ShiftJisChar, KnownPairsBothWays) {
  const CharCase cases[] = {
      {0x82, 0xA0, 0xA4, 0xA2},  // あ
      {0x88, 0x9F, 0xB0, 0xA1},  // 亜
      {0x81, 0x40, 0xA1, 0xA1},  // ideographic space
      {0x9F, 0xFC, 0xDE, 0xFE},  // last pair under 0x9F
      {0xE0, 0x40, 0xDF, 0xA1},  // seam between the two lead ranges
      {0xEF, 0xFC, 0xFE, 0xFE},  // last pair of the code space
      {0x81, 0x7E, 0xA1, 0xDF},  // last trail below 0x7F
      {0x81, 0x80, 0xA1, 0xE0},  // first trail above 0x7F
      {0x81, 0x9E, 0xA1, 0xFE},  // last trail of the odd row
      {0x81, 0x9F, 0xA2, 0xA1},  // first trail of the even row
  };
  for (const auto &c : cases) {
    int l = c.in_lead, t = c.in_trail;
    Conv_ShiftJIS_To_EUC_Char(&l, &t);
    EXPECT_EQ(l, c.out_lead) << std::hex << c.in_lead << " " << c.in_trail;
    EXPECT_EQ(t, c.out_trail) << std::hex << c.in_lead << " " << c.in_trail;
    Conv_EUC_To_ShiftJIS_Char(&l, &t);
    EXPECT_EQ(l, c.in_lead);
    EXPECT_EQ(t, c.in_trail);
  }
}

TEST(ShiftJisChar, OutOfRangeInputFollowsTheFormulas) {
  struct Case {
    Direction direction;
    CharCase c;
  };
  const Case cases[] = {
      {kToEuc, {0x81, 0x7F, 0xA1, 0xE0}},  // 0x7F counts as an odd-row trail
      {kToEuc, {0x81, 0x3F, 0xA2, 0xBF}},  // trail below 0x40 stays, even row
      {kToEuc, {0x81, 0xFD, 0xA2, 0xFD}},  // trail above 0xFC stays
      {kToEuc, {0xB0, 0x40, -1, 0xA1}},    // lead 0xB0 in the odd row is negative
      {kToEuc, {0xB0, 0x9F, 0x80, 0xA1}},  // 0x160 - 0x160, high bit set
      {kToEuc, {0x41, 0x41, -95, 0xA2}},   // 0x82 - 0x161 = -223, | 0x80
      {kToEuc, {0xF0, 0x40, 0xFF, 0xA1}},  // 0x1E0 - 0x161 = 0x7F
      {kToShiftJis, {0x24, 0x22, 0x82, 0xA0}},  // 7-bit JIS is taken like EUC
      {kToShiftJis, {0xA4, 0xA2, 0x82, 0xA0}},
      {kToShiftJis, {0xA1, 0x7F, 0x81, 0x9E}},  // odd row, j2 0x7F: the increment stops at 0x9D
      {kToShiftJis, {0xA2, 0x01, 0x81, 0x80}},  // even row, small j2: j2 + 0x7F
      {kToShiftJis, {0xA2, 0x00, 0x81, 0x7E}},  // even row, j2 0: 0x7E
      {kToShiftJis, {0x80, 0x80, 0x70, 0x7E}},  // j1 0
      {kToShiftJis, {0xFF, 0xFF, 0xF0, 0x9E}},  // j1 0x7F
  };
  for (const auto &[direction, c] : cases) {
    int l = c.in_lead, t = c.in_trail;
    ConvertChar(direction, &l, &t);
    EXPECT_EQ(l, c.out_lead) << Name(direction) << " " << std::hex << c.in_lead << " " << c.in_trail;
    EXPECT_EQ(t, c.out_trail) << Name(direction) << " " << std::hex << c.in_lead << " " << c.in_trail;
  }
}

TEST(ShiftJisChar, RoundTripOverTheWholeCodeSpace) {
  for (int j1 = 0x21; j1 <= 0x7E; ++j1)
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      int l = j1 | 0x80, t = j2 | 0x80;
      Conv_EUC_To_ShiftJIS_Char(&l, &t);
      ASSERT_TRUE((l >= 0x81 && l <= 0x9F) || (l >= 0xE0 && l <= 0xEF)) << j1 << " " << j2;
      ASSERT_TRUE(t >= 0x40 && t <= 0xFC && t != 0x7F);
      Conv_ShiftJIS_To_EUC_Char(&l, &t);
      ASSERT_EQ(l, j1 | 0x80);
      ASSERT_EQ(t, j2 | 0x80);
    }
}

TEST(ShiftJisChar, AgreesWithPythonCodecsOnEveryJisX0208Character) {
  const auto rows = LoadReference("jisx0208.txt");
  ASSERT_EQ(rows.size(), 6879u);  // the characters of JIS X 0208
  for (const auto &row : rows) {
    const Bytes &euc = row[0], &sjis = row[1];
    int l = sjis[0], t = sjis[1];
    Conv_ShiftJIS_To_EUC_Char(&l, &t);
    ASSERT_EQ(l, euc[0]);
    ASSERT_EQ(t, euc[1]);
    l = euc[0];
    t = euc[1];
    Conv_EUC_To_ShiftJIS_Char(&l, &t);
    ASSERT_EQ(l, sjis[0]);
    ASSERT_EQ(t, sjis[1]);
  }
}

// ---- Strings --------------------------------------------------------------

TEST(ShiftJisStr, WholeJisX0208TextAgreesWithPythonCodecs) {
  Bytes euc, sjis;
  for (const auto &row : LoadReference("jisx0208.txt")) {
    euc.insert(euc.end(), row[0].begin(), row[0].end());
    sjis.insert(sjis.end(), row[1].begin(), row[1].end());
    euc.push_back('A');  // single bytes between the pairs
    sjis.push_back('A');
  }
  ASSERT_FALSE(euc.empty());
  auto b = TextWithEndByte(sjis, 0);
  Conv_ShiftJIS_To_EUC_Str(b.data(), b.data() + sjis.size());
  EXPECT_EQ(Contents(b, sjis.size()), euc);
  EXPECT_EQ(b[sjis.size()], 0);
  Conv_EUC_To_ShiftJIS_Str(b.data(), b.data() + euc.size());
  EXPECT_EQ(Contents(b, euc.size()), sjis);
}

TEST(ShiftJisStr, RunsOfEveryLengthAgreeWithPythonCodecs) {
  // Runs of 1 to 40 characters between single bytes (ASCII, 0x80, 0xA0),
  // so that runs start and end at every offset of a block of bytes.
  const auto rows = LoadReference("jisx0208.txt");
  ASSERT_FALSE(rows.empty());
  Bytes euc, sjis;
  std::size_t k = 0;
  const unsigned char singles[] = {'a', 0x80, 0xA0, '\n'};
  for (int run = 1; run <= 40; ++run)
    for (int rep = 0; rep < 4; ++rep) {
      for (int i = 0; i < run; ++i, ++k) {
        const auto &row = rows[(k * 37) % rows.size()];
        euc.insert(euc.end(), row[0].begin(), row[0].end());
        sjis.insert(sjis.end(), row[1].begin(), row[1].end());
      }
      for (int i = 0; i <= rep; ++i) {
        euc.push_back(singles[(run + i) % 4]);
        sjis.push_back(singles[(run + i) % 4]);
      }
    }
  for (std::size_t cut = euc.size() - 40; cut <= euc.size(); ++cut) {
    // Every end position, so the last run meets the end at any offset.
    if (cut < euc.size() && cut > 0 && euc[cut - 1] >= 0xA1) {
      // cut inside a pair: skip, the pair would take the end byte
      std::size_t lead_run = 0;
      for (std::size_t j = cut; j > 0 && euc[j - 1] >= 0xA1; --j) ++lead_run;
      if (lead_run % 2) continue;
    }
    auto b = TextWithEndByte(Bytes(euc.begin(), euc.begin() + static_cast<std::ptrdiff_t>(cut)), 0);
    Conv_EUC_To_ShiftJIS_Str(b.data(), b.data() + cut);
    ASSERT_EQ(Contents(b, cut), Bytes(sjis.begin(), sjis.begin() + static_cast<std::ptrdiff_t>(cut)))
        << cut;
    Conv_ShiftJIS_To_EUC_Str(b.data(), b.data() + cut);
    ASSERT_EQ(Contents(b, cut), Bytes(euc.begin(), euc.begin() + static_cast<std::ptrdiff_t>(cut)))
        << cut;
  }
}

struct StrCase {
  Direction direction;
  const char *what;
  Bytes in;
  int end_byte;  // the byte at the end position
  Bytes out;     // the range, then the byte at the end position
};

TEST(ShiftJisStr, Cases) {
  const StrCase cases[] = {
      {kToEuc, "kana stays, 0xF0 and the next byte become ??", {0x41, 0x82, 0xA0, 0xB1, 0xF0, 0x41}, 0,
       {0x41, 0xA4, 0xA2, 0xB1, 0x3F, 0x3F, 0x00}},
      {kToEuc, "0x80 and 0xA0 are single bytes", {0x80, 0xA0, 0xDF}, 0, {0x80, 0xA0, 0xDF, 0x00}},
      {kToEuc, "last lead before the terminator is left", {0x41, 0x82}, 0, {0x41, 0x82, 0x00}},
      {kToEuc, "last lead takes a nonzero byte at end", {0x41, 0x82}, 0xA0, {0x41, 0xA4, 0xA2}},
      {kToEuc, "last 0xF0 before the terminator", {0x41, 0xF0}, 0, {0x41, 0x3F, 0x00}},
      {kToEuc, "last 0xF0 with a nonzero byte at end", {0x41, 0xF0}, 0x42, {0x41, 0x3F, 0x3F}},
      {kToEuc, "second byte is not tested", {0x82, 0x0A}, 0, {0xA4, 0x8A, 0x00}},
      {kToShiftJis, "0x8E is left, B1 A1 is one pair", {0x8E, 0xB1, 0xA1}, 0, {0x8E, 0x89, 0x40, 0x00}},
      {kToShiftJis, "bytes up to 0xA0 stay", {0x41, 0xA0, 0x80, 0x0D}, 0, {0x41, 0xA0, 0x80, 0x0D, 0x00}},
      {kToShiftJis, "last lead before the terminator is left", {0x41, 0xA4}, 0, {0x41, 0xA4, 0x00}},
      {kToShiftJis, "last lead takes a nonzero byte at end", {0x41, 0xA4}, 0xA2, {0x41, 0x82, 0xA0}},
      {kToShiftJis, "0xFF is a lead byte", {0xFF, 0xFF}, 0, {0xF0, 0x9E, 0x00}},
  };
  for (const auto &c : cases) {
    auto b = TextWithEndByte(c.in, c.end_byte);
    ConvertStr(c.direction, b.data(), b.data() + c.in.size());
    EXPECT_EQ(Contents(b, b.size()), c.out) << Name(c.direction) << ": " << c.what;
  }
}

TEST(ShiftJisStr, EmptyAndReversedRangesAreLeft) {
  ExactBuffer<> b{0x82, 0xA0, 0x00};
  Conv_ShiftJIS_To_EUC_Str(b.data(), b.data());
  Conv_ShiftJIS_To_EUC_Str(b.data() + 2, b.data());
  Conv_EUC_To_ShiftJIS_Str(b.data() + 2, b.data());
  EXPECT_EQ(Contents(b, 3), (Bytes{0x82, 0xA0, 0x00}));
  EXPECT_EQ(Conv_ShiftJIS_To_EUC_Str2(b.data(), b.data(), b.data() + 2), 0);
  EXPECT_EQ(Conv_ShiftJIS_To_EUC_Str2(b.data() + 2, b.data(), b.data() + 2), -2);
  EXPECT_EQ(Contents(b, 3), (Bytes{0x82, 0xA0, 0x00}));
}

// ---- Half-width katakana --------------------------------------------------

struct KanaCase {
  const char *what;
  Bytes in;       // the range; a zero follows it
  std::size_t room;  // bytes the text may grow by (limit = end + room)
  int result;
  Bytes out;      // the buffer from start up to and including the limit
};

TEST(ShiftJisStr2, Cases) {
  const KanaCase cases[] = {
      // With room.
      {"voiced fold", {0xB6, 0xDE}, 2, 2, {0xA5, 0xAC, 0x00, 0x00, 0x00}},
      {"semi-voiced fold", {0xCA, 0xDF}, 2, 2, {0xA5, 0xD1, 0x00, 0x00, 0x00}},
      {"u with voiced mark", {0xB3, 0xDE}, 2, 2, {0xA5, 0xF4, 0x00, 0x00, 0x00}},
      {"kana then letter grows", {0xB1, 0x41}, 2, 3, {0xA5, 0xA2, 0x41, 0x00, 0x00}},
      {"mark that cannot fold", {0xB1, 0xDE}, 2, 4, {0xA5, 0xA2, 0xA1, 0xAB, 0x00}},
      {"lone voiced mark", {0xDE}, 1, 2, {0xA1, 0xAB, 0x00}},
      {"semi-voiced mark on ka does not fold", {0xB6, 0xDF}, 2, 4,
       {0xA5, 0xAB, 0xA1, 0xAC, 0x00}},
      {"kana next to Shift-JIS", {0xB1, 0x82, 0xA0}, 1, 4, {0xA5, 0xA2, 0xA4, 0xA2, 0x00}},
      {"0xA0 and 0x80 stay single", {0xA0, 0x80}, 1, 2, {0xA0, 0x80, 0x00, 0x00}},
      {"0xF0 and the next byte become ??", {0xF5, 0x41, 0xB1}, 1, 4,
       {0x3F, 0x3F, 0xA5, 0xA2, 0x00}},
      {"last kana before the terminator, with room", {0x41, 0xB1}, 1, 3,
       {0x41, 0xA5, 0xA2, 0x00}},
      // Limit equal to the end: the text cannot grow.
      {"no room: last byte pushed to the end position", {0xB1, 0x41}, 0, 2, {0xA5, 0xA2, 0x41}},
      {"no room: pushed-out byte completes a pair", {0xB1, 0x82, 0xA0}, 0, 3,
       {0xA5, 0xA2, 0xA4, 0xA2}},
      {"no room: fold needs none", {0xB6, 0xDE}, 0, 2, {0xA5, 0xAC, 0x00}},
      {"no room: last kana before the terminator is left", {0x41, 0xB1}, 0, 2,
       {0x41, 0xB1, 0x00}},
      {"no room: a lead pushed past the text", {0xB1, 0x41, 0x82}, 0, 3,
       {0xA5, 0xA2, 0x41, 0x82}},
      // Room for part of the growth.
      {"room runs out", {0xB1, 0xB2, 0x41, 0x42}, 1, 5, {0xA5, 0xA2, 0xA5, 0xA4, 0x41, 0x42}},
  };
  for (const auto &c : cases) {
    ExactBuffer<> b(c.in.size() + 1 + c.room);
    std::copy(c.in.begin(), c.in.end(), b.data());
    unsigned char *end = b.data() + c.in.size();
    int r = Conv_ShiftJIS_To_EUC_Str2(b.data(), end, end + c.room);
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(Contents(b, b.size()), c.out) << c.what;
  }
}

TEST(ShiftJisStr2, LimitBeforeEndMeansNoRoom) {
  ExactBuffer<> b{0xB1, 0x41, 0x00};
  EXPECT_EQ(Conv_ShiftJIS_To_EUC_Str2(b.data(), b.data() + 2, b.data()), 2);
  EXPECT_EQ(Contents(b, 3), (Bytes{0xA5, 0xA2, 0x41}));
}

TEST(ShiftJisStr2, HalfWidthKanaAgreeWithNfkc) {
  const auto rows = LoadReference("halfkana.txt");
  ASSERT_EQ(rows.size(), 63u * 3u);
  for (const auto &row : rows) {
    const Bytes &in = row[0], &expected = row[1];
    const std::size_t room = 2;
    ExactBuffer<> b(in.size() + 1 + room);
    std::copy(in.begin(), in.end(), b.data());
    unsigned char *end = b.data() + in.size();
    int r = Conv_ShiftJIS_To_EUC_Str2(b.data(), end, end + room);
    ASSERT_EQ(r, static_cast<int>(expected.size())) << std::hex << int(in[0]) << " " << int(in[1]);
    EXPECT_EQ(Contents(b, expected.size()), expected) << std::hex << int(in[0]) << " " << int(in[1]);
    EXPECT_EQ(b[expected.size()], 0);
  }
}

TEST(ShiftJisStr2, LongTextWithRoomMatchesThePieces) {
  // Every half-width kana, each followed by every mark case, in one text:
  // the result is the concatenation of the single cases.
  Bytes in, expected;
  for (const auto &row : LoadReference("halfkana.txt")) {
    in.insert(in.end(), row[0].begin(), row[0].end());
    expected.insert(expected.end(), row[1].begin(), row[1].end());
  }
  // Shift-JIS and ASCII around them.
  for (const auto &row : LoadReference("jisx0208.txt")) {
    in.insert(in.end(), row[1].begin(), row[1].end());
    expected.insert(expected.end(), row[0].begin(), row[0].end());
  }
  const std::size_t room = expected.size() - in.size();
  ExactBuffer<> b(in.size() + 1 + room);
  std::copy(in.begin(), in.end(), b.data());
  unsigned char *end = b.data() + in.size();
  ASSERT_EQ(Conv_ShiftJIS_To_EUC_Str2(b.data(), end, end + room), static_cast<int>(expected.size()));
  EXPECT_EQ(Contents(b, expected.size()), expected);
  EXPECT_EQ(b[expected.size()], 0);
}

}  // namespace
