// The conversions in both directions over small tables installed in
// memory, as the loader leaves them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "chinese/b2g_writer.h"
#include "byte_writer_reference.h"
#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"
#include "table_fixture.h"

using namespace qz;

namespace {

// Whether Install builds the candidate index as the loader does, or leaves
// the conversions to walk the rules; every test runs both ways.
bool g_build_index = true;

// Puts the two blocks of image in memory with the loader's biases.
void Install(const TableImage &image) {
  // Whatever an earlier Install left is released first, because the globals are overwritten below
  // and a test may call Install several times, once for each case.
  Conv_FreeB2GTables();
  const std::uint8_t *bytes = image.bytes().data();
  auto *b2g = static_cast<std::uint16_t *>(std::malloc(TableImage::kBlock));
  for (int i = 0; i < 14480; ++i) {
    const std::uint8_t *p = bytes + TableImage::kB2GAt + 2 * i;
    // The stored little-endian word gets 0x3F3F added and is cut to 16 bits, so a stored 0x937C
    // becomes the GB code 0xD2BB.
    b2g[i] = static_cast<std::uint16_t>((p[0] | p[1] << 8) + 0x3F3F);
  }
  auto *g2b = static_cast<unsigned char *>(std::malloc(TableImage::kBlock));
  // The whole block is copied, because the entry offsets and candidate bytes behind the main words
  // are used as they are stored.
  std::memcpy(g2b, bytes + 128, TableImage::kBlock);
  // The main words cover 90 lead bytes, 0xA1 to 0xFA, with 94 trails each, which makes 8460.
  for (int i = 0; i < 8460; ++i) {
    int v = g2b[2 * i] | g2b[2 * i + 1] << 8;
    // A word up to 0xFF is the number of a candidate entry and must stay unbiased. A larger one is
    // a code: a stored 0x7630 becomes 0xB56F.
    if (v > 0xFF) {
      v = (v + 0x3F3F) & 0xFFFF;
      g2b[2 * i] = static_cast<unsigned char>(v & 0xFF);
      g2b[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
  }
  Big5ToGBTable = b2g;
  GBToBig5Block = g2b;
  // The index is built after the bias loop, so that it is made from the block in its final form.
  // With a null index the conversion walks the rules instead.
  GBToBig5Index = g_build_index ? Conv_BuildB2GIndex(g2b) : nullptr;
  if (g_build_index) {
    // Without this check a failed build would go unnoticed: the indexed run would fall back to
    // walking the rules and still pass.
    EXPECT_NE(GBToBig5Index, nullptr);
  }
  Big5ToGBState = TABLE_LOADED;
  GBToBig5State = TABLE_LOADED;
}

// The worked example's characters: 发 with its entry, 头 型 现 with one
// form each.
TableImage ExampleTable() {
  TableImage t;
  // Five empty entries come first so that the real one gets number 5, the number its GB character
  // refers to in the next line.
  t.SetEntries({{}, {}, {}, {}, {}, kFaEntry});
  t.SetGBEntry(0xB7A2, 5);
  t.SetGB(0xCDB7, 0xC059);
  t.SetGB(0xD0CD, 0xABAC);
  t.SetGB(0xCFD6, 0xB27B);
  return t;
}

// Runs each test twice, with the candidate index (true) and by walking the rules (false). Both
// runs must meet the same expectations.
class GBBig5Conversion : public CodingTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CodingTest::SetUp();
    // Install reads this flag, so it has to be set before the test body installs a table.
    g_build_index = GetParam();
  }
  void TearDown() override {
    Conv_FreeB2GTables();
    // The neighbour context outlives a call that fails for want of a table, so it is cleared here
    // to keep it from reaching the next test.
    Conv_SetPrevNextChar(0, 0, 0, 0);
    CodingTest::TearDown();
  }
};

// Returns the whole buffer, including bytes past the converted range, so that a comparison also
// notices a write beyond the end.
std::vector<int> Bytes(ExactBuffer<> &b) { return std::vector<int>(b.data(), b.data() + b.size()); }

// ---- Candidate choice: the worked example ------------------------------

struct StrCase {
  const char *what;
  std::vector<int> text;
  std::size_t range;  // bytes in [start, end); the rest lies after end
  // Covers all of text, not just the range, so the bytes after end are checked too.
  std::vector<int> expected;
};

// 0xB7A2 becomes 0xB56F by default and 0xBE76 when 0xCDB7 precedes it or 0xD0CD follows it. In the
// six-byte case the second 0xB7A2 has the source 0xB7A2 before it, which no rule names, so it
// takes the default.
TEST_P(GBBig5Conversion, WorkedExampleInText) {
  Install(ExampleTable());
  const StrCase cases[] = {
      {"previous-character rule", {0xCD, 0xB7, 0xB7, 0xA2}, 4, {0xC0, 0x59, 0xBE, 0x76}},
      {"next-character rule", {0xB7, 0xA2, 0xD0, 0xCD}, 4, {0xBE, 0x76, 0xAB, 0xAC}},
      {"no rule matches", {0xB7, 0xA2, 0xCF, 0xD6}, 4, {0xB5, 0x6F, 0xB2, 0x7B}},
      // The next character counts only when both its bytes are in range.
      {"next character outside the range", {0xB7, 0xA2, 0xD0, 0xCD}, 2, {0xB5, 0x6F, 0xD0, 0xCD}},
      {"next character cut by the range", {0xB7, 0xA2, 0xD0, 0xCD}, 3, {0xB5, 0x6F, 0xAB, 0xAC}},
      // The previous character is the source, not what it became.
      {"previous after conversion", {0xCD, 0xB7, 0xB7, 0xA2, 0xB7, 0xA2}, 6,
       {0xC0, 0x59, 0xBE, 0x76, 0xB5, 0x6F}},
      // After a single byte the previous character is (0, b): no match.
      {"single byte before", {0x41, 0xB7, 0xA2}, 3, {0x41, 0xB5, 0x6F}},
      {"a rule's character split by a single byte", {0xCD, 0x41, 0xB7, 0xA2}, 4,
       {0xA1, 0xBC, 0xB5, 0x6F}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ExactBuffer<> text(c.text.size());
    for (std::size_t i = 0; i < c.text.size(); ++i) text[i] = static_cast<unsigned char>(c.text[i]);
    // With range 3 the end falls between 0xD0 and 0xCD. The pair is then no neighbour for the
    // character before it, yet 0xD0 is still converted with the byte at end as its trail, giving
    // 0xAB 0xAC.
    EXPECT_EQ(Conv_GB_To_Big5_Str(text.data(), text.data() + c.range), 1);
    EXPECT_EQ(Bytes(text), c.expected);
  }
}

TEST_P(GBBig5Conversion, WorkedExampleCharacterWithContext) {
  Install(ExampleTable());
  int lead = 0xB7, trail = 0xA2;
  // The arguments are the lead and trail of the previous character, then those of the next one;
  // zeros stand for no neighbour.
  Conv_SetPrevNextChar(0xCD, 0xB7, 0, 0);
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead, 0xBE);
  EXPECT_EQ(trail, 0x76);
  // The context served one call.
  lead = 0xB7, trail = 0xA2;
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead, 0xB5);
  EXPECT_EQ(trail, 0x6F);
  // Next-character context; only the low 8 bits of each argument count.
  Conv_SetPrevNextChar(0x100, 0x200, 0x1D0, 0x7FCD);
  lead = 0xB7, trail = 0xA2;
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  // Cut to 8 bits, the arguments give a previous character of (0, 0) and a next one of (0xD0,
  // 0xCD), which selects 0xBE76.
  EXPECT_EQ(lead, 0xBE);
  EXPECT_EQ(trail, 0x76);
}

TEST_P(GBBig5Conversion, SingleFormIgnoresContextAndClearsIt) {
  Install(ExampleTable());
  int lead = 0xCD, trail = 0xB7;
  // Either of these neighbours would turn 0xB7A2 into 0xBE76. If the call for 0xCDB7, which has
  // one form and no use for them, failed to clear them, the second conversion would show it.
  Conv_SetPrevNextChar(0xCD, 0xB7, 0xD0, 0xCD);
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead, 0xC0);
  EXPECT_EQ(trail, 0x59);
  lead = 0xB7, trail = 0xA2;
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead, 0xB5) << "context left behind";
}

// ---- Rule order and groups ---------------------------------------------

struct EntryCase {
  const char *what;
  // Candidates come first, as pairs of lead minus 0x3F and plain trail: 0x76 0x6F is 0xB56F. Then
  // come rules: a candidate number followed by neighbours in the same form, so 0x02 0x8E 0xB7
  // picks candidate 2 after 0xCDB7. A 0x3D makes the neighbours behind it next characters instead
  // of previous ones.
  std::vector<std::uint8_t> entry;
  int prev, next;     // GB codes, 0 for none
  int expected;       // Big5 code
};

TEST_P(GBBig5Conversion, EntryForms) {
  // Three candidates: 0xB56F, 0xBE76, 0xA440.
  const std::vector<std::uint8_t> c3 = {0x76, 0x6F, 0x7F, 0x76, 0x65, 0x40};
  // Appends rules to a copy of the three candidates, so each case differs from the others just in
  // its rule bytes.
  auto with = [&](std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> e = c3;
    e.insert(e.end(), tail.begin(), tail.end());
    return e;
  };
  // In the wrapping case 0xC1 plus 0x3F is 0x100. Cut to a byte it would be 0 and match the
  // previous character (0, 0x41), so the sum has to be compared at full width.
  const EntryCase cases[] = {
      // Well-formed entries.
      {"no rules", c3, 0xCDB7, 0xD0CD, 0xB56F},
      {"candidate 3 by previous", with({0x03, 0x8E, 0xB7}), 0xCDB7, 0, 0xA440},
      {"first matching rule wins", with({0x02, 0x3D, 0x91, 0xCD, 0x03, 0x8E, 0xB7}), 0xCDB7,
       0xD0CD, 0xBE76},
      {"first matching rule wins, other order", with({0x03, 0x8E, 0xB7, 0x02, 0x3D, 0x91, 0xCD}),
       0xCDB7, 0xD0CD, 0xA440},
      {"a group 1 rule ends the scan with the default",
       with({0x01, 0x8E, 0xB7, 0x02, 0x8E, 0xB7}), 0xCDB7, 0, 0xB56F},
      {"a candidate number returns to previous mode",
       with({0x02, 0x3D, 0x91, 0xCD, 0x03, 0x91, 0xCD}), 0xD0CD, 0, 0xA440},
      {"lead compared before trail", with({0x02, 0x8E, 0xB8}), 0xCDB7, 0, 0xB56F},
      {"a lead wrapping past 0xFF matches no zero", with({0x02, 0xC1, 0x41}), 0x0041, 0, 0xB56F},
      // Entries that break the form.
      {"candidate number 0", with({0x00, 0x8E, 0xB7}), 0xCDB7, 0, 0xB56F},
      {"candidate the list does not have", with({0x04, 0x8E, 0xB7}), 0xCDB7, 0, 0xB56F},
      {"rule before any candidate number", with({0x10, 0x41, 0x8E, 0xB7}), 0, 0, 0xB56F},
      {"rule cut off by the end of the entry", with({0x02, 0x8E}), 0, 0, 0xB56F},
      {"empty candidate list", {0x02, 0x8E, 0xB7}, 0xCDB7, 0, 0xA1BC},
      {"empty entry", {}, 0, 0, 0xA1BC},
      {"one byte of a candidate", {0x76}, 0, 0, 0xA1BC},
      {"odd candidate list", {0x76, 0x6F, 0x7F, 0x02, 0x8E, 0xB7}, 0xCDB7, 0, 0xB56F},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TableImage t;
    t.SetEntries({c.entry});
    // The entry is number 0, so the main word of 0xB7A2 is 0: zero is a valid entry number here,
    // not a mark for a missing character.
    t.SetGBEntry(0xB7A2, 0);
    Install(t);
    int lead = 0xB7, trail = 0xA2;
    Conv_SetPrevNextChar(c.prev >> 8, c.prev & 0xFF, c.next >> 8, c.next & 0xFF);
    // 0xA1BC is the substitute for a character without a usable candidate and comes with the
    // result -1. No case lists it as a real candidate, so the expected code also tells which
    // result is due.
    EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), c.expected == 0xA1BC ? -1 : 1);
    EXPECT_EQ(lead << 8 | trail, c.expected);
  }
}

// An entry runs from its own offset up to the offset of the next entry. Bounds that are out of
// order or leave the candidate area must yield the substitute, never bytes from elsewhere.
TEST_P(GBBig5Conversion, EntryBoundsStayInsideTheBlock) {
  struct Case {
    const char *what;
    int entry;
    int first, last;  // offsets written for the entry and the next one
    int expected;
  };
  const Case cases[] = {
      {"entry 255 has no end", 255, 0, 0, 0xA1BC},
      {"offsets out of order", 3, 8, 4, 0xA1BC},
      {"end past the candidate area", 3, 11526, 11530, 0xA1BC},
      {"start past the candidate area", 3, 0xFFF0, 0xFFFF, 0xA1BC},
      {"last entry ending at the end of the area", 254, 11526, 11528, 0xB56F},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TableImage t;
    // Equal offsets make every entry empty, so just the entry under test can have content.
    for (int k = 0; k < 256; ++k) t.SetEntryOffset(k, 0);
    t.SetEntryOffset(c.entry, static_cast<std::uint16_t>(c.first));
    // Entry 255 is the last offset in the table, so there is no following one to write and its
    // last value goes unused.
    if (c.entry < 255) t.SetEntryOffset(c.entry + 1, static_cast<std::uint16_t>(c.last));
    // Places the candidate 0xB56F wherever it fits in the 11528-byte area. For the entry at 11526
    // it fills the last two bytes, so with the end at 11530 the refusal comes from the end offset
    // and not from missing data. A start of 0xFFF0 writes nothing.
    if (c.first + 1 < 11528) {
      t.SetAreaByte(static_cast<std::size_t>(c.first), 0x76);
      t.SetAreaByte(static_cast<std::size_t>(c.first) + 1, 0x6F);
    }
    t.SetGBEntry(0xB7A2, c.entry);
    Install(t);
    ExactBuffer<> text{0xB7, 0xA2, 0xB7, 0xA2};
    EXPECT_EQ(Conv_GB_To_Big5_Str(text.data(), text.data() + 4), 1);
    EXPECT_EQ(text[0] << 8 | text[1], c.expected);
  }
}

// ---- GB to Big5: range, substitute, the end of the range -------------

TEST_P(GBBig5Conversion, GBCharacterRange) {
  TableImage t;
  // The last character of the table: lead 0xFA is row 89 and trail 0xFE is cell 93, so its index
  // is 89 * 94 + 93 = 8459 of 8460 words.
  t.SetGB(0xFAFE, 0xF9D5);
  t.SetGB(0xA1A1, 0xA140);
  // A character whose proper code is the substitute itself still reports -1, since the result
  // follows from the code that comes out.
  t.SetGB(0xA1F5, 0xA1BC);
  Install(t);
  struct Case {
    int lead, trail, result, out;
  };
  // The full int is checked here: 0x1A1 is refused although its low byte is 0xA1, unlike the
  // arguments of Conv_SetPrevNextChar, which are cut to 8 bits.
  const Case cases[] = {
      {0xFA, 0xFE, 1, 0xF9D5}, {0xA1, 0xA1, 1, 0xA140},  {0xA1, 0xF5, -1, 0xA1BC},
      {0xFB, 0xA1, -1, 0xA1BC}, {0xA0, 0xA1, -1, 0xA1BC}, {0xB0, 0xA0, -1, 0xA1BC},
      {0xB0, 0xFF, -1, 0xA1BC}, {-1, 0xA1, -1, 0xA1BC},   {0x1A1, 0xA1, -1, 0xA1BC},
      {0xA1, 0x1A1, -1, 0xA1BC},
  };
  for (const auto &c : cases) {
    int lead = c.lead, trail = c.trail;
    EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), c.result) << std::hex << c.lead << " " << c.trail;
    EXPECT_EQ(lead << 8 | trail, c.out) << std::hex << c.lead << " " << c.trail;
  }
}

TEST_P(GBBig5Conversion, TextPairsAndSingleBytes) {
  TableImage t;
  t.SetGB(0xB0A1, 0xB0DA);
  t.SetBig5(0xA440, 0xD2BB);
  Install(t);
  // Bytes below 0xA1 pass through one at a time. A byte from 0xA1 up takes the next byte with it
  // whatever that is, so 0xB0 0x61 becomes one substitute and the 0x61 is not kept.
  ExactBuffer<> gb{0x41, 0x00, 0x80, 0xA0, 0xB0, 0xA1, 0xB0, 0x61, 0xFB, 0xA1};
  EXPECT_EQ(Conv_GB_To_Big5_Str(gb.data(), gb.data() + gb.size() - 1), 1);
  // A lead byte in the last position takes the byte at end as its trail.
  EXPECT_EQ(Bytes(gb), (std::vector<int>{0x41, 0x00, 0x80, 0xA0, 0xB0, 0xDA, 0xA1, 0xBC, 0xA1, 0xBC}));
  // The pair 0xB0 0x31 fills the last two positions of the range, so the walk stops exactly at end
  // and the 0xA4 there stays as it is.
  ExactBuffer<> big5{0x00, 0x7F, 0xA0, 0xA4, 0x40, 0xB0, 0x31, 0xA4};
  EXPECT_EQ(Conv_Big5_To_GB_Str(big5.data(), big5.data() + big5.size() - 1), 1);
  EXPECT_EQ(Bytes(big5), (std::vector<int>{0x00, 0x7F, 0xA0, 0xD2, 0xBB, 0xA1, 0xF5, 0xA4}))
      << "a lead before a terminator... here a nonzero byte at end is its trail";
}

// The in-place walk against the writer one byte at a time: the same output
// and, for each pair, the same position and history handed to the code of
// the pair, over random texts of ASCII runs, bytes 0x80..0xA0, pairs and
// zeros, ending with a zero or another byte at end.
TEST(InPlaceWalk, MatchesTheByteWriter) {
  using Call = std::tuple<std::ptrdiff_t, int, int, int, int>;  // offset, lead, trail, older, newer
  // A fixed seed repeats the same texts on each run, so the round number in a failure message is
  // enough to find the text again.
  std::mt19937 rng(18);
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = rng() % 40;
    // One byte more than the range, because the byte at end decides whether a lead in the last
    // position forms a pair.
    std::vector<unsigned char> text(n + 1);
    for (std::size_t i = 0; i < n;) {
      const unsigned kind = rng() % 8;
      // Kind 0 makes a run of up to 19 ASCII bytes and the other kinds a single byte. A run of
      // length 0 adds nothing and the loop simply draws again.
      const std::size_t run = kind == 0 ? rng() % 20 : 1;
      for (std::size_t k = 0; k < run && i < n; ++k, ++i)
        text[i] = kind <= 2   ? static_cast<unsigned char>(0x20 + rng() % 0x60)
                  : kind == 3 ? static_cast<unsigned char>(0x80 + rng() % 0x21)
                  : kind == 4 ? 0
                              : static_cast<unsigned char>(0xA1 + rng() % 0x5F);
    }
    text[n] = rng() % 2 ? 0 : static_cast<unsigned char>(rng());
    ExactBuffer<> walked(text.size()), written(text.size());
    std::memcpy(walked.data(), text.data(), text.size());
    std::memcpy(written.data(), text.data(), text.size());

    std::vector<Call> walk_calls, writer_calls;
    // Makes a callback that logs each call. It stores the offset from origin and not the pointer,
    // since the two buffers lie at different addresses and their logs are compared.
    auto code_of = [](std::vector<Call> &calls, unsigned char *origin) {
      return [&calls, origin](const unsigned char *p, const unsigned char *, unsigned char b,
                              unsigned char t, unsigned char older, unsigned char newer) {
        calls.emplace_back(p - origin, b, t, older, newer);
        // The history is mixed into the code, so a wrong history also spoils the output. For 0xB7
        // 0xA2 after 0xCD 0xB7 it gives 0x006F, which shows that the written bytes may be zero or
        // ASCII and must not be taken for source text.
        return static_cast<std::uint16_t>((b ^ newer) << 8 | (t ^ older));
      };
    };
    unsigned char *end = walked.data() + n;
    Conv_WalkInPlace(walked.data(), end, code_of(walk_calls, walked.data()));

    qz_test_chinese::WriteByteByByte(written.data(), written.data() + n,
                                     code_of(writer_calls, written.data()));
    ASSERT_EQ(Bytes(walked), Bytes(written)) << "round " << round;
    // Equal output alone could hide a wrong position or history, so the logged calls have to agree
    // as well.
    ASSERT_EQ(walk_calls, writer_calls) << "round " << round;
  }
}

// A lead byte in the last position before a terminating zero at end stays
// as it is and the zero is not touched; a nonzero byte there is its trail.
TEST_P(GBBig5Conversion, LoneLeadBeforeTerminator) {
  TableImage t;
  // The two tables map the same pair in opposite directions, so the cases for GB and Big5 mirror
  // each other.
  t.SetGB(0xB7A2, 0xB56F);
  t.SetBig5(0xB56F, 0xB7A2);
  Install(t);
  using Fn = int (*)(unsigned char *, unsigned char *);
  struct Case {
    const char *what;
    Fn fn;
    std::vector<int> text, expected;
  };
  const Case cases[] = {
      {"GB, zero at end", Conv_GB_To_Big5_Str, {0x41, 0xB7, 0x00}, {0x41, 0xB7, 0x00}},
      {"GB, trail at end", Conv_GB_To_Big5_Str, {0x41, 0xB7, 0xA2}, {0x41, 0xB5, 0x6F}},
      {"Big5, zero at end", Conv_Big5_To_GB_Str, {0x41, 0xB5, 0x00}, {0x41, 0xB5, 0x00}},
      {"Big5, trail at end", Conv_Big5_To_GB_Str, {0x41, 0xB5, 0x6F}, {0x41, 0xB7, 0xA2}},
      {"Big5, lead and ASCII at end", Conv_Big5_To_GB_Str, {0xB5, 0x31}, {0xA1, 0xF5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ExactBuffer<> text(c.text.size());
    for (std::size_t i = 0; i < c.text.size(); ++i) text[i] = static_cast<unsigned char>(c.text[i]);
    // The end is the last byte of the buffer, so that byte lies outside the range but may still be
    // read and, as a trail, rewritten. The result is 1 even when a lone lead is left alone.
    EXPECT_EQ(c.fn(text.data(), text.data() + text.size() - 1), 1);
    EXPECT_EQ(Bytes(text), c.expected);
  }
}

TEST_P(GBBig5Conversion, EmptyAndReversedRanges) {
  Install(ExampleTable());
  ExactBuffer<> text{0xB7, 0xA2};
  EXPECT_EQ(Conv_GB_To_Big5_Str(text.data(), text.data()), 1);
  // With end before start nothing is converted, and the result is still 1 because the table is
  // there.
  EXPECT_EQ(Conv_Big5_To_GB_Str(text.data() + 1, text.data()), 1);
  EXPECT_EQ(Bytes(text), (std::vector<int>{0xB7, 0xA2}));
}

// ---- Big5 to GB: range, lead bound from the current coding ------------

TEST_P(GBBig5Conversion, Big5LeadBoundFollowsTheCurrentCoding) {
  // Each Big5 lead has 157 cells: trails 0x40 to 0x7E and 0xA1 to 0xFE. 0xFD63 is therefore word
  // 92 * 157 + 35 = 14479, the last one, and 0xFD64 would lie just past the table.
  TableImage t;
  t.SetBig5(0xA440, 0xD2BB);
  t.SetBig5(0xFBA1, 0xB0A1);
  t.SetBig5(0xFCFE, 0xB0A2);
  t.SetBig5(0xFD63, 0xB0A3);  // the last of the 14480 words
  t.SetBig5(0xA1BC, 0xA1F5);
  Install(t);
  struct Case {
    int coding, lead, trail, result, out;
  };
  // The same pair can pass or fail by coding: 0xFCFE converts under DBCODE_BIG5 but gives the
  // substitute 0xA1F5 under DBCODE_GB. The lead -0x5F has the low byte 0xA1 and must still be
  // refused, and under the unknown coding 99 even 0xA440 is.
  const Case cases[] = {
      {DBCODE_BIG5, 0xA4, 0x40, 1, 0xD2BB},   {DBCODE_GB, 0xFB, 0xA1, 1, 0xB0A1},
      {DBCODE_GB, 0xFC, 0xFE, -1, 0xA1F5},    {DBCODE_BIG5, 0xFC, 0xFE, 1, 0xB0A2},
      {DBCODE_BIG5, 0xFD, 0x63, 1, 0xB0A3},   {DBCODE_BIG5, 0xFD, 0x64, -1, 0xA1F5},
      {DBCODE_BIG5, 0xFE, 0x40, -1, 0xA1F5},  {DBCODE_KS, 0xFD, 0x63, 1, 0xB0A3},
      {DBCODE_KS, 0xFE, 0xFE, -1, 0xA1F5},    {DBCODE_KS, 0x100, 0x40, -1, 0xA1F5},
      {DBCODE_EUCJIS, 0xF8, 0x40, -1, 0xA1F5}, {DBCODE_SHIFTJIS, 0xEF, 0x40, -1, 0xA1F5},
      {DBCODE_BIG5, 0xA0, 0x40, -1, 0xA1F5},  {DBCODE_BIG5, 0xA4, 0x7F, -1, 0xA1F5},
      {DBCODE_BIG5, 0xA4, 0xA0, -1, 0xA1F5},  {DBCODE_BIG5, 0xA4, 0xFF, -1, 0xA1F5},
      {DBCODE_BIG5, 0xA4, 0x3F, -1, 0xA1F5},  {DBCODE_BIG5, 0xA1, 0xBC, -1, 0xA1F5},
      {DBCODE_BIG5, -0x5F, 0x40, -1, 0xA1F5}, {99, 0xA4, 0x40, -1, 0xA1F5},
  };
  for (const auto &c : cases) {
    // The bound is taken from the current coding and not from an argument, so it has to be set
    // before each call.
    SetDBCoding(c.coding);
    int lead = c.lead, trail = c.trail;
    EXPECT_EQ(Conv_Big5_To_GB_Char(&lead, &trail), c.result)
        << std::hex << c.coding << " " << c.lead << " " << c.trail;
    EXPECT_EQ(lead << 8 | trail, c.out) << std::hex << c.coding << " " << c.lead << " " << c.trail;
  }
}

// ---- Table unavailable -----------------------------------------------

TEST_P(GBBig5Conversion, UnavailableTableLeavesEverything) {
  Conv_FreeB2GTables();
  Big5ToGBState = TABLE_FAILED;
  GBToBig5State = TABLE_FAILED;
  int lead = 0xB7, trail = 0xA2;
  Conv_SetPrevNextChar(0xCD, 0xB7, 0, 0);
  // A missing table gives 0 and leaves lead and trail alone, unlike -1, which means that a
  // substitute was written. The string routines report a missing table with -1.
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 0);
  EXPECT_EQ(Conv_Big5_To_GB_Char(&lead, &trail), 0);
  EXPECT_EQ(lead << 8 | trail, 0xB7A2);
  ExactBuffer<> text{0xB7, 0xA2, 0x00};
  EXPECT_EQ(Conv_GB_To_Big5_Str(text.data(), text.data() + 2), -1);
  EXPECT_EQ(Conv_Big5_To_GB_Str(text.data(), text.data() + 2), -1);
  EXPECT_EQ(Bytes(text), (std::vector<int>{0xB7, 0xA2, 0x00}));
  // The context set before the failed call is still there.
  Install(ExampleTable());
  // Lead and trail still hold 0xB7A2, and the previous character 0xCDB7 set before the failure now
  // selects 0xBE76. Install must not touch the context for this to hold.
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead << 8 | trail, 0xBE76);
}

TEST_P(GBBig5Conversion, FreedTablesAreUnavailable) {
  Install(ExampleTable());
  Conv_FreeB2GTables();
  EXPECT_EQ(Big5ToGBTable, nullptr);
  EXPECT_EQ(GBToBig5Block, nullptr);
  int lead = 0xB7, trail = 0xA2;
  // After the release a conversion reports a missing table and does not reach for the freed
  // blocks.
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 0);
  EXPECT_EQ(Conv_Big5_To_GB_Char(&lead, &trail), 0);
}

INSTANTIATE_TEST_SUITE_P(IndexAndWalk, GBBig5Conversion, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &param) {
                           // Names the two runs, so that a failure tells at once whether the index
                           // or the walk over the rules was in use.
                           return std::string(param.param ? "Indexed" : "Walked");
                         });

}  // namespace
