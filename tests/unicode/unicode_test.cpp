// DBCS2Unicode and Unicode2DBCS through the public interface, with the
// table files found on the search path (they sit beside the test programs).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exact_buffer.h"
#include "qzdbcs32.h"

namespace {

using Bytes = std::vector<int>;
using Units = std::vector<int>;

// Both the ANSI-way test and the round trip run over this list, so a coding added here must
// satisfy the lead and trail filters and the minimum count of the round trip as well.
constexpr int kAnyCoding[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_KS};

// What one Unicode2DBCS call gave. The bytes stay empty when the returned length is negative or
// does not fit the destination, so a comparison with the expected bytes then fails.
struct ToBytes {
  int result;
  Bytes bytes;  // the text, then the zero, the mark and 0xFF
};

// Unicode2DBCS into a destination of exactly byteSize + 3 bytes.
ToBytes Encode(int coding, const Units &units, int count, int byteSize) {
  // Sized by the units given, not by count: a case may pass a smaller count, or a negative one
  // that stops at a zero unit.
  ExactBuffer<unsigned short> src(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) src[i] = static_cast<unsigned short>(units[i]);
  // The three bytes more hold the trailer, which is written even when byteSize is 0. A negative
  // byteSize must not come here, because the cast would wrap.
  ExactBuffer<unsigned char> dst(static_cast<std::size_t>(byteSize) + 3);
  // The fill differs from the trailer's zero, mark and 0xFF, so a trailer byte that was not
  // written shows up as 0xEE.
  std::memset(dst.data(), 0xEE, dst.size());
  int n = Unicode2DBCS(coding, src.data(), count, dst.data(), byteSize);
  ToBytes out{n, {}};
  // Keeps a wrong length from reading beyond the destination.
  if (n >= 0 && n + 3 <= dst.isize())
    for (int i = 0; i < n + 3; ++i) out.bytes.push_back(dst[static_cast<std::size_t>(i)]);
  return out;
}

// What one DBCS2Unicode call gave. The source is kept because an EUC-JIS call rewrites it in
// place.
struct ToUnits {
  int result;
  Units units;  // the units written, then the zero unit
  Bytes source; // the source afterwards
};

// DBCS2Unicode from a source of exactly bytes.size() bytes into a
// destination of exactly capacity + 1 units.
ToUnits Decode(int coding, const Bytes &bytes, int count, int capacity) {
  ExactBuffer<unsigned char> src(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) src[i] = static_cast<unsigned char>(bytes[i]);
  // The capacity does not count the terminating zero unit, hence one unit more; capacity 0 still
  // has room for it.
  ExactBuffer<unsigned short> dst(static_cast<std::size_t>(capacity) + 1);
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = 0xEEEE;
  int n = DBCS2Unicode(coding, src.data(), count, dst.data(), capacity);
  ToUnits out{n, {}, {}};
  // Runs to n inclusive to take in the zero unit. A negative n gives no units, and an n above the
  // capacity stops at the end of the buffer.
  for (int i = 0; i <= n && i <= capacity; ++i) out.units.push_back(dst[static_cast<std::size_t>(i)]);
  for (std::size_t i = 0; i < src.size(); ++i) out.source.push_back(src[i]);
  return out;
}

// Fixture for the tests that need the real table files. A failed assertion in SetUp keeps the test
// body from running, so a missing table is reported as such and not as many wrong conversions.
class UnicodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables must be found: ASCII text goes the table way and carries
    // the coding as its mark only when the table is mapped.
    ToBytes probe = Encode(DBCODE_GB, {0x41}, 1, 4);
    ASSERT_EQ(probe.bytes, (Bytes{0x41, 0, DBCODE_GB, 0xFF}))
        << "the Unicode table files were not found beside the test program";
  }
};

// ---- Unicode2DBCS: bytes, marks and sizes --------------------------------

struct EncodeCase {
  const char *what;
  int coding;
  Units units;
  // Units to convert; negative means up to the zero unit.
  int count;
  // The size told to Unicode2DBCS, without the three trailer bytes.
  int byteSize;
  int result;
  // Holds result + 3 entries: the text, the zero, the mark (0 when cleared) and 0xFF.
  Bytes bytes;
};

// The size rows follow from the limit of byteSize - 2. With size 4 the limit is 2: the letter
// makes 1 byte, 1 is below 2, so the character still goes in and ends at 3, and 0x42 is left out.
// With size 3 the limit is 1, so one character of either width is taken. The mark is cleared by a
// unit below 0x100 that lies above 0xA0, or above 0x80 for Shift-JIS, which is why 0x85 keeps 17
// in EUC-JIS but gives 0 in Shift-JIS.
const EncodeCase kEncodeCases[] = {
    // Text and marks.
    {"GB character after a letter", DBCODE_GB, {0x41, 0x4E2D}, 2, 8, 3, {0x41, 0xD6, 0xD0, 0, 1, 0xFF}},
    {"a unit of 0xA1..0xFF clears the mark", DBCODE_GB, {0x41, 0x4E2D, 0xE9}, 3, 8, 4,
     {0x41, 0xD6, 0xD0, 0xE9, 0, 0, 0xFF}},
    {"0xA0 keeps the mark", DBCODE_GB, {0xA0, 0x4E2D}, 2, 8, 3, {0xA0, 0xD6, 0xD0, 0, 1, 0xFF}},
    {"ASCII only, Big5", DBCODE_BIG5, {0x61, 0x62}, 2, 8, 2, {0x61, 0x62, 0, 2, 0xFF}},
    {"ASCII only, KS", DBCODE_KS, {0x61}, 1, 8, 1, {0x61, 0, 33, 0xFF}},
    {"ASCII only, EUC-JIS", DBCODE_EUCJIS, {0x61}, 1, 8, 1, {0x61, 0, 17, 0xFF}},
    {"Shift-JIS: 0x81..0xA0 clear the mark", DBCODE_SHIFTJIS, {0x61, 0x81}, 2, 8, 2,
     {0x61, 0x81, 0, 0, 0xFF}},
    {"Shift-JIS: 0x80 keeps it", DBCODE_SHIFTJIS, {0x61, 0x80}, 2, 8, 2, {0x61, 0x80, 0, 18, 0xFF}},
    {"Big5 character", DBCODE_BIG5, {0x4E2D}, 1, 8, 2, {0xA4, 0xA4, 0, 2, 0xFF}},
    {"KS hangul", DBCODE_KS, {0xAC00}, 1, 8, 2, {0xB0, 0xA1, 0, 33, 0xFF}},
    {"half-width katakana is one byte", DBCODE_SHIFTJIS, {0xFF76, 0x4E2D}, 2, 8, 3,
     {0xB6, 0x92, 0x86, 0, 18, 0xFF}},
    {"a unit without a character is \"?\"", DBCODE_KS, {0x0E01, 0x4E2D}, 2, 8, 3,
     {0x3F, 0xF1, 0xE9, 0, 33, 0xFF}},
    {"a zero unit inside a counted text is a zero byte", DBCODE_GB, {0x41, 0, 0x42}, 3, 8, 3,
     {0x41, 0, 0x42, 0, 1, 0xFF}},
    // The Shift-JIS space rule.
    {"space after a double-byte character", DBCODE_SHIFTJIS, {0x4E2D, 0x20}, 2, 8, 3,
     {0x92, 0x86, 0xA0, 0, 18, 0xFF}},
    {"space after a letter", DBCODE_SHIFTJIS, {0x41, 0x20}, 2, 8, 2, {0x41, 0x20, 0, 18, 0xFF}},
    {"space after 0x85", DBCODE_SHIFTJIS, {0x85, 0x20}, 2, 8, 2, {0x85, 0xA0, 0, 0, 0xFF}},
    {"space after 0xEF", DBCODE_SHIFTJIS, {0xEF, 0x20}, 2, 8, 2, {0xEF, 0xA0, 0, 0, 0xFF}},
    {"space after 0xEE", DBCODE_SHIFTJIS, {0xEE, 0x20}, 2, 8, 2, {0xEE, 0x20, 0, 0, 0xFF}},
    {"space first", DBCODE_SHIFTJIS, {0x20, 0x4E2D}, 2, 8, 3, {0x20, 0x92, 0x86, 0, 18, 0xFF}},
    {"no space rule for EUC-JIS", DBCODE_EUCJIS, {0x4E2D, 0x20}, 2, 8, 3,
     {0xC3, 0xE6, 0x20, 0, 17, 0xFF}},
    // EUC-JIS is the EUC form of the Shift-JIS output.
    {"EUC-JIS kanji and kana", DBCODE_EUCJIS, {0x4E2D, 0x3042}, 2, 8, 4,
     {0xC3, 0xE6, 0xA4, 0xA2, 0, 17, 0xFF}},
    {"EUC-JIS half-width katakana stays one byte", DBCODE_EUCJIS, {0xFF76}, 1, 8, 1,
     {0xB6, 0, 17, 0xFF}},
    {"EUC-JIS: a last byte 0x85 is not paired with the zero", DBCODE_EUCJIS, {0x41, 0x85}, 2, 8,
     2, {0x41, 0x85, 0, 17, 0xFF}},
    {"EUC-JIS: a last byte 0xF0 is not paired with the zero", DBCODE_EUCJIS, {0x41, 0xF0}, 2, 8,
     2, {0x41, 0xF0, 0, 0, 0xFF}},
    // Negative counts: up to the zero unit.
    {"negative count", DBCODE_GB, {0x41, 0x4E2D, 0, 0x42}, -1, 8, 3, {0x41, 0xD6, 0xD0, 0, 1, 0xFF}},
    {"negative count, empty", DBCODE_GB, {0}, -5, 8, 0, {0, 1, 0xFF}},
    {"negative count never takes the ANSI way", DBCODE_GB, {0x101, 0}, -1, 8, 2,
     {0xA8, 0xA1, 0, 1, 0xFF}},
    {"count 0", DBCODE_BIG5, {0x41}, 0, 8, 0, {0, 2, 0xFF}},
    // Destination sizes: fewer than byteSize - 2 bytes written before each
    // character; a double-byte character is never split.
    {"size 8, long text", DBCODE_GB, {0x4E2D, 0x4E2D, 0x4E2D, 0x4E2D, 0x4E2D}, 5, 8, 6,
     {0xD6, 0xD0, 0xD6, 0xD0, 0xD6, 0xD0, 0, 1, 0xFF}},
    {"size 4", DBCODE_GB, {0x41, 0x4E2D, 0x42}, 3, 4, 3, {0x41, 0xD6, 0xD0, 0, 1, 0xFF}},
    {"size 3", DBCODE_GB, {0x41, 0x4E2D}, 2, 3, 1, {0x41, 0, 1, 0xFF}},
    {"size 3, character first", DBCODE_GB, {0x4E2D, 0x41}, 2, 3, 2, {0xD6, 0xD0, 0, 1, 0xFF}},
    {"size 2", DBCODE_GB, {0x41, 0x42}, 2, 2, 0, {0, 1, 0xFF}},
    {"size 1", DBCODE_BIG5, {0x41}, 1, 1, 0, {0, 2, 0xFF}},
    {"size 0", DBCODE_KS, {0x41}, 1, 0, 0, {0, 33, 0xFF}},
};

TEST_F(UnicodeTest, Unicode2DBCSCases) {
  for (const EncodeCase &c : kEncodeCases) {
    ToBytes got = Encode(c.coding, c.units, c.count, c.byteSize);
    EXPECT_EQ(got.result, c.result) << c.what;
    EXPECT_EQ(got.bytes, c.bytes) << c.what;
  }
}

// Not even the trailer may be written here. The call is made directly because Encode derives its
// buffer from the size: -3 would leave no bytes to look at and -100 would wrap.
TEST_F(UnicodeTest, Unicode2DBCSNegativeSizeWritesNothing) {
  for (int size : {-1, -2, -3, -100}) {
    ExactBuffer<unsigned short> src{0x41, 0x4E2D};
    ExactBuffer<unsigned char> dst(3);
    std::memset(dst.data(), 0xEE, 3);
    EXPECT_EQ(Unicode2DBCS(DBCODE_GB, src.data(), 2, dst.data(), size), 0);
    // The AND of the three bytes is 0xEE when none was touched; the zero that begins a trailer
    // would make it 0.
    EXPECT_EQ(dst[0] & dst[1] & dst[2], 0xEE) << size;
  }
}

// Units up to U+21FF with one from U+0100 go through the ANSI code page,
// whichever coding is named, and are marked 0.
TEST_F(UnicodeTest, Unicode2DBCSAnsiWay) {
  for (int coding : kAnyCoding) {
    // 0x101 lies in 0x100..0x21FF and the count is positive, which together select the ANSI way.
    // Only the letter and the trailer are checked, since the bytes for 0x101 depend on the ANSI
    // code page.
    ToBytes got = Encode(coding, {0x41, 0x101}, 2, 8);
    ASSERT_GE(got.result, 1) << coding;
    EXPECT_EQ(got.bytes[0], 0x41);
    EXPECT_EQ(got.bytes[static_cast<std::size_t>(got.result) + 1], 0) << coding;
    EXPECT_EQ(got.bytes[static_cast<std::size_t>(got.result) + 2], 0xFF) << coding;
  }
  // A unit above U+21FF anywhere sends it the table way.
  ToBytes table = Encode(DBCODE_GB, {0x101, 0x4E2D}, 2, 8);
  // The same 0x101 now comes from the GB table as 0xA8 0xA1, and the mark is GB's 1 instead of 0.
  EXPECT_EQ(table.bytes, (Bytes{0xA8, 0xA1, 0xD6, 0xD0, 0, 1, 0xFF}));
}

// ---- DBCS2Unicode --------------------------------------------------------

struct DecodeCase {
  const char *what;
  int coding;
  Bytes bytes;
  int count;
  // Counted in units, without the terminating zero unit.
  int capacity;
  int result;
  Units units;  // then the zero unit
};

// An unfit trail is treated differently by coding: GB consumes it with its lead (0xB0 0x41 gives
// one unit, from entry 0), while Shift-JIS gives 0xFFFD for the lead and keeps 0x31 as the next
// unit. For GB 0xFF 0xFF the index is 94 * 94 + 94 = 8930, past the 8836 entries of the table,
// hence 0xFFFD. Big5 entry 90 is 0xA1BC because 63 cells with trails 0x40..0x7E come first, then
// 0xBC - 0xA1 = 27.
const DecodeCase kDecodeCases[] = {
    {"GB letter and character", DBCODE_GB, {0x41, 0xB0, 0xA1}, 3, 8, 2, {0x41, 0x554A, 0}},
    {"GB first and last cells", DBCODE_GB, {0xA1, 0xA1, 0xF7, 0xFE}, 4, 8, 2, {0x3000, 0x9F44, 0}},
    {"GB: a low trail takes entry 0", DBCODE_GB, {0xB0, 0x41, 0x42}, 3, 8, 2, {0x3000, 0x42, 0}},
    {"GB: bytes below 0xA1 are their own units", DBCODE_GB, {0x80, 0xA0, 0x7F}, 3, 8, 3,
     {0x80, 0xA0, 0x7F, 0}},
    {"GB: lead and trail 0xFF read no entry past the file", DBCODE_GB, {0xFF, 0xFF}, 2, 8, 1,
     {0xFFFD, 0}},
    {"Big5", DBCODE_BIG5, {0xA4, 0x40, 0xA4, 0xA4}, 4, 8, 2, {0x4E00, 0x4E2D, 0}},
    {"Big5 0xC6D8 takes the cell of 0xB5DB", DBCODE_BIG5, {0xC6, 0xD8, 0xB5, 0xDB}, 4, 8, 2,
     {0x8457, 0x8457, 0}},
    {"Big5 trail 0x80 takes entry 90 (0xA1BC)", DBCODE_BIG5, {0xA4, 0x80}, 2, 8, 1, {0x25A1, 0}},
    {"KS hangul", DBCODE_KS, {0xB0, 0xA1}, 2, 8, 1, {0xAC00, 0}},
    {"Shift-JIS kanji, kana and half-width kana", DBCODE_SHIFTJIS, {0x92, 0x86, 0x82, 0xA0, 0xB6},
     5, 8, 3, {0x4E2D, 0x3042, 0xFF76, 0}},
    {"Shift-JIS IBM extension", DBCODE_SHIFTJIS, {0xFA, 0x40}, 2, 8, 1, {0x2170, 0}},
    {"Shift-JIS lead without trail", DBCODE_SHIFTJIS, {0x92, 0x31}, 2, 8, 2, {0xFFFD, 0x31, 0}},
    {"Shift-JIS 0x80, 0xA0, 0xFD stay", DBCODE_SHIFTJIS, {0x80, 0xA0, 0xFD}, 3, 8, 3,
     {0x80, 0xA0, 0xFD, 0}},
    {"EUC-JIS through Shift-JIS", DBCODE_EUCJIS, {0xC3, 0xE6, 0x41, 0xA4, 0xA2}, 5, 8, 3,
     {0x4E2D, 0x41, 0x3042, 0}},
    // Negative counts and capacities.
    {"negative count: up to the zero byte", DBCODE_GB, {0x41, 0xB0, 0xA1, 0, 0x42}, -1, 8, 2,
     {0x41, 0x554A, 0}},
    {"capacity stops the text", DBCODE_GB, {0x41, 0xB0, 0xA1, 0x42}, 4, 2, 2, {0x41, 0x554A, 0}},
    {"capacity 1", DBCODE_KS, {0xB0, 0xA1, 0x42}, 3, 1, 1, {0xAC00, 0}},
    {"capacity 0", DBCODE_GB, {0x41}, 1, 0, 0, {0}},
    {"count 0", DBCODE_BIG5, {0x41}, 0, 4, 0, {0}},
    // A first byte with nothing after it in the source.
    {"GB last byte a lead", DBCODE_GB, {0x41, 0xB0}, 2, 8, 2, {0x41, 0xFFFD, 0}},
    {"GB lead before the zero", DBCODE_GB, {0x41, 0xB0, 0}, -1, 8, 2, {0x41, 0xFFFD, 0}},
    {"Big5 last byte a lead", DBCODE_BIG5, {0xA4}, 1, 8, 1, {0xFFFD, 0}},
    {"KS lead before the zero", DBCODE_KS, {0xB0, 0}, -1, 8, 1, {0xFFFD, 0}},
    {"Shift-JIS last byte a lead", DBCODE_SHIFTJIS, {0x41, 0x92}, 2, 8, 2, {0x41, 0xFFFD, 0}},
    {"Shift-JIS lead before the zero", DBCODE_SHIFTJIS, {0x92, 0}, -1, 8, 1, {0xFFFD, 0}},
    {"EUC-JIS last byte a lead", DBCODE_EUCJIS, {0x41, 0xC3}, 2, 8, 2, {0x41, 0xFFFD, 0}},
    {"EUC-JIS lead before the zero", DBCODE_EUCJIS, {0xC3, 0xE6, 0xC3, 0}, -1, 8, 2,
     {0x4E2D, 0xFFFD, 0}},
};

TEST_F(UnicodeTest, DBCS2UnicodeCases) {
  for (const DecodeCase &c : kDecodeCases) {
    ToUnits got = Decode(c.coding, c.bytes, c.count, c.capacity);
    EXPECT_EQ(got.result, c.result) << c.what;
    EXPECT_EQ(got.units, c.units) << c.what;
  }
}

// Decode would make a destination of no units for capacity -1, so one unit is set up here to show
// that the terminating zero is not written either.
TEST_F(UnicodeTest, DBCS2UnicodeNegativeCapacityWritesNothing) {
  ExactBuffer<unsigned char> src{0x41, 0xB0, 0xA1};
  ExactBuffer<unsigned short> dst(1);
  dst[0] = 0xEEEE;
  EXPECT_EQ(DBCS2Unicode(DBCODE_GB, src.data(), 3, dst.data(), -1), 0);
  EXPECT_EQ(dst[0], 0xEEEE);
}

// An EUC-JIS source must be writable and holds Shift-JIS after the call: 0xA4 0xA2 becomes 0x82
// 0xA0 and 0xB0 0xA1 becomes 0x88 0x9F. A last lead without a trail keeps its value.
TEST_F(UnicodeTest, DBCS2UnicodeLeavesEucJisSourceInShiftJIS) {
  ToUnits got = Decode(DBCODE_EUCJIS, {0xA4, 0xA2, 0x41, 0xB0, 0xA1, 0xC3}, 6, 8);
  EXPECT_EQ(got.source, (Bytes{0x82, 0xA0, 0x41, 0x88, 0x9F, 0xC3}));
  ToUnits terminated = Decode(DBCODE_EUCJIS, {0xA4, 0xA2, 0xC3, 0}, -1, 8);
  EXPECT_EQ(terminated.source, (Bytes{0x82, 0xA0, 0xC3, 0})) << "the terminator stays";
}

// ---- Round trips over the whole code space --------------------------------

// Every double-byte character that the coding's table knows comes back
// from its unit to a character of the same unit.
TEST_F(UnicodeTest, RoundTripOfEveryCharacter) {
  for (int coding : kAnyCoding) {
    bool sjis = coding == DBCODE_SHIFTJIS, euc_jis = coding == DBCODE_EUCJIS;
    // Counted anew for each coding, so that one full table cannot hide an empty one.
    int known = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        // Outside Shift-JIS a lead starts at 0xA1, and only Big5 has trails below 0xA1.
        if (!sjis && (lead < 0xA1 || (coding != DBCODE_BIG5 && trail < 0xA1))) continue;
        if (coding == DBCODE_BIG5 && trail > 0x7E && trail < 0xA1) continue;
        // Skips leads 0xA0..0xDF, which are not the first of two bytes in Shift-JIS, and the trail
        // 0x7F, a gap in its cells.
        if (sjis && ((lead > 0x9F && lead < 0xE0) || lead > 0xFC || trail == 0x7F || trail > 0xFC))
          continue;
        if (euc_jis && lead > 0xF4) continue;  // user-defined rows
        ToUnits u = Decode(coding, {lead, trail}, 2, 1);
        ASSERT_EQ(u.result, 1);
        // Units below 0x100 are written back as one byte by design.
        if (u.units[0] == 0xFFFD || u.units[0] < 0x100) continue;
        ++known;
        // The negative count forces the table way; with count 1 a unit in 0x100..0x21FF would go
        // through the ANSI code page. Size 3 is the smallest that takes a double-byte character.
        ToBytes b = Encode(coding, {u.units[0], 0}, -1, 3);
        ASSERT_EQ(b.result, 2) << std::hex << lead << trail << " coding " << std::dec << coding;
        ToUnits back = Decode(coding, {b.bytes[0], b.bytes[1]}, 2, 1);
        // Units are compared, not bytes, because two codes may share a unit: Big5 0xC6D8 and
        // 0xB5DB both give 0x8457, and only one of them can come back.
        EXPECT_EQ(back.units[0], u.units[0]) << std::hex << lead << " " << trail;
      }
    }
    // Without this floor a table that gave 0xFFFD everywhere would pass, since each pair would be
    // skipped.
    EXPECT_GT(known, 6800) << coding;  // JIS X 0208 alone has 6879
  }
}

}  // namespace
