// The dispatchers: marker tests, the converter chosen for each coding id
// and the results, and the byte at the end of the range.
#include <gtest/gtest.h>

#include "coding_guard.h"
#include "transfer_support.h"

namespace {

// Feeds short byte strings through the in-place conversion dispatchers and compares the return
// value and the buffer with hand-worked results. Most tests are tables of cases: a loop sets up a
// case, InPlace copies its text into a buffer of exact size and calls the routine, and the
// returned bytes, terminator included, are compared as hex. The current coding set by SetDBCoding
// is shared state that the 7-bit decoder reads for its output form, so those tests set it before
// each call whose output they compare. Cases that cross between GB and Big5 depend on a conversion
// table and are left out when it is not available.
class Dispatch : public CodingTest {};

// Runs a dispatcher on text in a buffer of exactly text + terminator.
template <typename F>
Bytes InPlace(const Bytes &text, int len, F call, int *result) {
  ExactBuffer<> buf = Terminated(text);
  *result = call(buf.data(), len);
  // The copy covers the whole buffer and not just the converted length, so callers can see bytes
  // past the result; expected values therefore need the terminator added.
  return Bytes(buf.chars(), buf.size());
}

TEST_F(Dispatch, SevenBitMarkers) {
  SetDBCoding(DBCODE_GB);
  struct Case {
    const char *name;
    int coding;
    Bytes text;
    int result;
    Bytes after;  // buffer afterwards, terminator included
  };
  const Bytes esc_b = "\x1b$B$\"\x1b(BA";
  // HZ decoding needs both markers somewhere in the text, in either order. "a~{VP~}" sets the high
  // bits of V and P, 0x56 0x50 to 0xD6 0xD0, and gives 3 bytes, while "a~{VP" has no closing
  // marker and keeps its 5. An empty last field means that only the result is checked.
  const Case cases[] = {
      {"HZ with both markers", DBCODE_GB, "a~{VP~}", 3, Bytes("a\xD6\xD0\0", 4)},
      {"HZ opening only", DBCODE_GB, "a~{VP", 5, Bytes("a~{VP\0", 6)},
      {"HZ closing before opening", DBCODE_BIG5, "~}a~{VP", 5, Bytes("~}a\xD6\xD0\0", 6)},
      {"JIS ESC $", DBCODE_EUCJIS, esc_b, 3, ""},
      {"JIS ESC K", DBCODE_SHIFTJIS, "\x1bK$\"\x1bH", 3, ""},
      {"JIS without markers", DBCODE_EUCJIS, "plain (B text", 13, Bytes("plain (B text\0", 14)},
      {"HZ markers, Japanese coding", DBCODE_EUCJIS, "~{VP~}", 6, Bytes("~{VP~}\0", 7)},
      {"Korean", DBCODE_KS, "~{VP~}\x1b$B", 9, Bytes("~{VP~}\x1b$B\0", 10)},
      {"id 0", 0, "~{VP~}", 6, Bytes("~{VP~}\0", 7)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetDBCoding(c.coding == DBCODE_SHIFTJIS ? DBCODE_SHIFTJIS : DBCODE_EUCJIS);
    // Overrides the line above for the Chinese ids. GB is current even for the Big5 case, so the
    // expected pair stays D6 D0 and no table is needed.
    if (c.coding == DBCODE_GB || c.coding == DBCODE_BIG5) SetDBCoding(DBCODE_GB);
    int r = 0;
    Bytes after = InPlace(c.text, static_cast<int>(c.text.size()),
                          [&](unsigned char *b, int l) { return Conv_7Bit_To_CurrentCode(c.coding, b, l); }, &r);
    EXPECT_EQ(r, c.result);
    if (!c.after.empty()) {
      // Decoding shrinks the text, so only the front of the buffer up to the new terminator is
      // compared. For "a~{VP~}" that is 4 of the 8 bytes; what remains behind them is not
      // specified.
      EXPECT_EQ(Hex(after.substr(0, c.after.size())), Hex(c.after));
    }
  }
}

TEST_F(Dispatch, SevenBitDecodesIntoTheCurrentCoding) {
  // The coding argument picks the decoder; the output is in the current coding.
  SetDBCoding(DBCODE_SHIFTJIS);
  int r = 0;
  Bytes after = InPlace("\x1b$B$\"\x1b(BA", 9,
                        [](unsigned char *b, int l) { return Conv_7Bit_To_CurrentCode(DBCODE_EUCJIS, b, l); }, &r);
  EXPECT_EQ(r, 3);
  // The literal is split before the A because a hex escape takes in all hex digits that follow,
  // and \xA0A would be read as one escape.
  EXPECT_EQ(Hex(after.substr(0, 4)), Hex(Bytes("\x82\xA0" "A\0", 4)));
  SetDBCoding(DBCODE_EUCJIS);
  // The six bytes are ESC K, one pair and ESC H. The H comes out as text after the pair, which
  // makes the result 3.
  after = InPlace("\x1bK$\"\x1bH", 6,
                  [](unsigned char *b, int l) { return Conv_7Bit_To_CurrentCode(DBCODE_SHIFTJIS, b, l); }, &r);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(Hex(after.substr(0, 4)), Hex(Bytes("\xA4\xA2H\0", 4)));
  // A plain condition instead of a skip, so the Japanese checks above still count without the
  // table.
  if (GbBig5TableAvailable()) {
    SetDBCoding(DBCODE_BIG5);
    after = InPlace("A~{VP~}B", 8,
                    [](unsigned char *b, int l) { return Conv_7Bit_To_CurrentCode(DBCODE_GB, b, l); }, &r);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(Hex(after.substr(0, 5)), Hex(Bytes("A\xA4\xA4" "B\0", 5)));
  }
}

// With length -1 the routine only reports: 0 when the markers for that coding are present, -1 when
// they are not. The coding argument decides which markers count, since GB stays current
// throughout.
TEST_F(Dispatch, SevenBitLengthMinusOneOnlyAsks) {
  SetDBCoding(DBCODE_GB);
  struct Case {
    int coding;
    Bytes text;
    int result;
  };
  // Order does not matter for HZ, so "~}~{" gives 0. ESC ( B alone is no shift into double-byte
  // text and gives -1, as does Korean even with HZ markers.
  const Case cases[] = {
      {DBCODE_GB, "a~{VP~}", 0},          {DBCODE_GB, "a~{VP", -1},
      {DBCODE_BIG5, "~}~{", 0},           {DBCODE_EUCJIS, "\x1b$B$\"", 0},
      {DBCODE_SHIFTJIS, "\x1bK$\"", 0},   {DBCODE_SHIFTJIS, "\x1b(B", -1},
      {DBCODE_KS, "~{VP~}", -1},
  };
  for (const Case &c : cases) {
    int r = 0;
    Bytes after = InPlace(c.text, -1,
                          [&](unsigned char *b, int l) { return Conv_7Bit_To_CurrentCode(c.coding, b, l); }, &r);
    EXPECT_EQ(r, c.result) << Hex(c.text);
    EXPECT_EQ(Hex(after), Hex(c.text + Bytes(1, '\0')));
  }
}

TEST_F(Dispatch, JapaneseConversions) {
  struct Case {
    const char *name;
    int (*routine)(int, unsigned char *, int);
    int coding;
    Bytes text;
    Bytes after;
  };
  // The same id works in opposite directions in the two routines: EUC-JIS turns 82 A0 into A4 A2
  // on the way in and A4 A2 into 82 A0 on the way out. Half-width B1 stays one byte here, since
  // these routines receive no buffer size that would allow growth, and the result is still 1.
  const Case cases[] = {
      {"8-bit to EUC-JIS", Conv_8Bit_To_CurrentCode, DBCODE_EUCJIS, "a\x82\xA0", "a\xA4\xA2"},
      {"8-bit to Shift-JIS", Conv_8Bit_To_CurrentCode, DBCODE_SHIFTJIS, "a\xA4\xA2", "a\x82\xA0"},
      {"EUC-JIS to exchange", Conv_CurrentCode_To_ExCode, DBCODE_EUCJIS, "a\xA4\xA2", "a\x82\xA0"},
      {"Shift-JIS to exchange", Conv_CurrentCode_To_ExCode, DBCODE_SHIFTJIS, "a\x82\xA0", "a\xA4\xA2"},
      {"half-width kana stays", Conv_8Bit_To_CurrentCode, DBCODE_EUCJIS, "\xB1", "\xB1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int r = 0;
    Bytes after = InPlace(c.text, static_cast<int>(c.text.size()),
                          [&](unsigned char *b, int l) { return c.routine(c.coding, b, l); }, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Hex(after), Hex(c.after + Bytes(1, '\0')));
  }
}

TEST_F(Dispatch, GbBig5Conversions) {
  // The skip leaves the test at once, so the size check at its end does not run without the table
  // either.
  if (!GbBig5TableAvailable()) GTEST_SKIP() << "GB/Big5 table not found";
  int r = 0;
  Bytes after = InPlace("a\xD6\xD0", 3, [](unsigned char *b, int l) { return Conv_CurrentCode_To_ExCode(DBCODE_GB, b, l); }, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Hex(after), Hex(Bytes("a\xA4\xA4\0", 4)));
  after = InPlace("a\xA4\xA4", 3, [](unsigned char *b, int l) { return Conv_8Bit_To_CurrentCode(DBCODE_GB, b, l); }, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Hex(after), Hex(Bytes("a\xD6\xD0\0", 4)));
  after = InPlace("a\xD6\xD0", 3, [](unsigned char *b, int l) { return Conv_8Bit_To_CurrentCode(DBCODE_BIG5, b, l); }, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Hex(after), Hex(Bytes("a\xA4\xA4\0", 4)));
  after = InPlace("a\xA4\xA4", 3, [](unsigned char *b, int l) { return Conv_CurrentCode_To_ExCode(DBCODE_BIG5, b, l); }, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Hex(after), Hex(Bytes("a\xD6\xD0\0", 4)));
  // Conv_8Bit_To_CurrentCode2 returns the size, not the length.
  const Bytes ten = "0123456789";
  // The stated size of 100 exceeds the real 11-byte buffer, so this path must return it without
  // writing up to it. A value unlike the length of 10 shows which of the two comes back.
  after = InPlace(ten, 10, [](unsigned char *b, int l) { return Conv_8Bit_To_CurrentCode2(DBCODE_BIG5, b, l, 100); }, &r);
  EXPECT_EQ(r, 100);
  EXPECT_EQ(Hex(after), Hex(ten + Bytes(1, '\0')));
}

TEST_F(Dispatch, OtherIdsChangeNothing) {
  // Holds something for each converter to change: a GB or EUC pair, a Shift-JIS pair and an HZ
  // run. An id wrongly sent to a converter would show up as altered bytes.
  const Bytes text = "a\xB0\xA1\x82\xA0~{VP~}";
  for (int coding : {DBCODE_KS, 0, 3, -1}) {
    SCOPED_TRACE(coding);
    int r = 0;
    int len = static_cast<int>(text.size());
    Bytes whole = text + Bytes(1, '\0');
    EXPECT_EQ(Hex(InPlace(text, len, [&](unsigned char *b, int l) { return Conv_8Bit_To_CurrentCode(coding, b, l); }, &r)), Hex(whole));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Hex(InPlace(text, len, [&](unsigned char *b, int l) { return Conv_CurrentCode_To_ExCode(coding, b, l); }, &r)), Hex(whole));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Hex(InPlace(text, len, [&](unsigned char *b, int l) { return Conv_8Bit_To_CurrentCode2(coding, b, l, 77); }, &r)), Hex(whole));
    // Each routine has its own result for an unhandled id: 0 from the two plain 8-bit converters,
    // the given size from this one and the length from the 7-bit decoder.
    EXPECT_EQ(r, 77);
    EXPECT_EQ(Hex(InPlace(text, len, [&](unsigned char *b, int l) { return Conv_7Bit_To_CurrentCode(coding, b, l); }, &r)), Hex(whole));
    EXPECT_EQ(r, len);
  }
}

// Coding 17 widens half-width katakana; the text and the byte after it stay
// inside the size bytes of the buffer.
TEST_F(Dispatch, GrowingTextStaysInsideTheBuffer) {
  struct Case {
    Bytes text;
    int size;
    int result;
    Bytes buffer;  // the whole buffer afterwards
  };
  // B1 widens to A5 A2, so B1 41 needs three bytes and a zero. Size 4 just fits and gives 3; with
  // size 3 the A fills the last byte and the result stops at size - 1, which is 2. DE after B1
  // becomes a pair of its own, while B6 DE folds into the single pair A5 AC.
  const Case cases[] = {
      {"\xB1" "A", 4, 3, Bytes("\xA5\xA2" "A\0", 4)},
      {"\xB1" "A", 5, 3, Bytes("\xA5\xA2" "A\0\0", 5)},
      {"\xB1" "A", 3, 2, Bytes("\xA5\xA2" "A", 3)},
      {"\xB1\xDE", 5, 4, Bytes("\xA5\xA2\xA1\xAB\0", 5)},
      {"\xB6\xDE", 3, 2, Bytes("\xA5\xAC\0", 3)},
      {"\x82\xA0", 3, 2, Bytes("\xA4\xA2\0", 3)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(Hex(c.text) + " size " + std::to_string(c.size));
    ExactBuffer<> buf(static_cast<std::size_t>(c.size));
    // Only the text is copied, without a terminator, and the whole buffer is compared later,
    // including bytes beyond the result.
    std::memcpy(buf.data(), c.text.data(), c.text.size());
    int r = Conv_8Bit_To_CurrentCode2(DBCODE_EUCJIS, buf.data(), static_cast<int>(c.text.size()), c.size);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(Hex(Bytes(buf.chars(), buf.size())), Hex(c.buffer));
  }
  // Shift-JIS, GB and Big5 ids give back the size.
  ExactBuffer<> buf = Terminated("a\xA4\xA2");
  EXPECT_EQ(Conv_8Bit_To_CurrentCode2(DBCODE_SHIFTJIS, buf.data(), 3, 4), 4);
  EXPECT_EQ(Hex(Bytes(buf.chars(), 3)), Hex("a\x82\xA0"));
}

// A lead byte in the last position before the terminating zero is left as
// it is and the zero is kept; a nonzero byte there is taken as the trail.
TEST_F(Dispatch, LeadByteBeforeTheEnd) {
  struct Case {
    const char *name;
    int (*routine)(int, unsigned char *, int);
    int coding;
    Bytes buffer;  // text plus the byte at the end position
    Bytes after;
    bool needs_table;
  };
  const Case cases[] = {
      {"EUC-JIS to Shift-JIS, zero", Conv_CurrentCode_To_ExCode, DBCODE_EUCJIS, Bytes("a\xA4\0", 3), Bytes("a\xA4\0", 3), false},
      {"EUC-JIS to Shift-JIS, trail", Conv_CurrentCode_To_ExCode, DBCODE_EUCJIS, "a\xA4\xA2", "a\x82\xA0", false},
      {"Shift-JIS to EUC-JIS, zero", Conv_8Bit_To_CurrentCode, DBCODE_EUCJIS, Bytes("a\x82\0", 3), Bytes("a\x82\0", 3), false},
      {"Shift-JIS to EUC-JIS, trail", Conv_8Bit_To_CurrentCode, DBCODE_EUCJIS, "a\x82\xA0", "a\xA4\xA2", false},
      {"GB to Big5, zero", Conv_CurrentCode_To_ExCode, DBCODE_GB, Bytes("a\xD6\0", 3), Bytes("a\xD6\0", 3), true},
      {"GB to Big5, trail", Conv_CurrentCode_To_ExCode, DBCODE_GB, "a\xD6\xD0", "a\xA4\xA4", true},
      {"Big5 to GB, zero", Conv_8Bit_To_CurrentCode, DBCODE_GB, Bytes("a\xA4\0", 3), Bytes("a\xA4\0", 3), true},
      {"Big5 to GB, trail", Conv_8Bit_To_CurrentCode, DBCODE_GB, "a\xA4\xA4", "a\xD6\xD0", true},
  };
  const bool table = GbBig5TableAvailable();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Passes over single rows, so the Japanese cases and the check after the loop run without the
    // table.
    if (c.needs_table && !table) continue;
    // FromText adds no terminator, so the third byte of the case is the last one in the buffer.
    ExactBuffer<> buf = ExactBuffer<>::FromText(c.buffer);
    // Length 2 puts the lead byte at index 1 and the end position at index 2. With a trail there,
    // a A4 A2 becomes a 82 A0, so the routine reads and writes the byte at the given length, and
    // callers must own it.
    c.routine(c.coding, buf.data(), 2);
    EXPECT_EQ(Hex(Bytes(buf.chars(), buf.size())), Hex(c.after));
  }
  ExactBuffer<> buf = ExactBuffer<>::FromText(Bytes("a\xB1\0", 3));
  // Widening B1 would need three text bytes and a zero, one more than the size of 3, so the length
  // stays 2.
  EXPECT_EQ(Conv_8Bit_To_CurrentCode2(DBCODE_EUCJIS, buf.data(), 2, 3), 2);
}

}  // namespace
