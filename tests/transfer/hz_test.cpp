// HZ decoding: the escape rules of both decoders as tables of cases, text
// encoded by Python's hz codec, the Big5 output, and the bounds of the
// input and output areas.
#include <gtest/gtest.h>

#include "coding_guard.h"
#include "transfer_support.h"

#include "python_cases.inc"

namespace {

// Conv_HZ_To_Internal_Str in place on the text in a buffer of exactly
// text + terminator, and into a separate area of exactly len + 1 bytes
// from a source of exactly len bytes.
Bytes InternalInPlace(const Bytes &text, int *result = nullptr) {
  ExactBuffer<> buf = Terminated(text);
  int n = Conv_HZ_To_Internal_Str(buf.data(), buf.data(), static_cast<int>(text.size()));
  if (result) *result = n;
  EXPECT_GE(n, 0);
  EXPECT_LE(n, static_cast<int>(text.size()));
  EXPECT_EQ(buf[static_cast<std::size_t>(n)], 0);
  return Bytes(buf.chars(), static_cast<std::size_t>(n));
}

Bytes InternalSeparate(const Bytes &text) {
  ExactBuffer<> src = ExactBuffer<>::FromText(text);
  ExactBuffer<> dst(text.size() + 1);
  int n = Conv_HZ_To_Internal_Str(src.data(), dst.data(), static_cast<int>(text.size()));
  EXPECT_EQ(dst[static_cast<std::size_t>(n)], 0);
  return Bytes(dst.chars(), static_cast<std::size_t>(n));
}

// Conv_HZ_To_GB_Str from a source of exactly len bytes into exactly len + 2.
Bytes ToGb(const Bytes &text, bool keep, int len = -1) {
  if (len < 0) len = static_cast<int>(text.size());
  ExactBuffer<> src = ExactBuffer<>::FromText(text);
  ExactBuffer<> dst(static_cast<std::size_t>(len) + 2);
  int n = Conv_HZ_To_GB_Str(src.data(), dst.data(), len, keep ? 1 : 0);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, len + 1);
  EXPECT_EQ(dst[static_cast<std::size_t>(n)], 0);
  return Bytes(dst.chars(), static_cast<std::size_t>(n));
}

struct Case {
  const char *name;
  Bytes input;
  Bytes expected;
};

class HzInternal : public CodingTest {};
class HzToGb : public CodingTest {};

TEST_F(HzInternal, EscapeRules) {
  SetDBCoding(DBCODE_GB);
  const Case cases[] = {
      // The basic form
      {"run between ASCII", "A~{VP~}B", Of({0x41, 0xD6, 0xD0, 0x42})},
      {"two runs", "~{VP~}x~{ND~}", Of({0xD6, 0xD0, 'x', 0xCE, 0xC4})},
      {"empty run", "a~{~}b", "ab"},
      // ASCII-mode tilde sequences
      {"doubled tilde", "a~~b", "a~b"},
      {"tilde LF", "a~\nb", "ab"},
      {"tilde CR LF", "a~\r\nb", "ab"},
      {"tilde LF LF drops both", "a~\n\nb", "ab"},
      {"tilde CR x drops x too", "a~\rxb", "ab"},
      {"tilde LF x keeps x", "a~\nxb", "axb"},
      {"tilde LF as the last two bytes", "a~\n", "a"},
      {"tilde CR as the last two bytes", "a~\r", "a"},
      {"other tilde copied", "a~b", "a~b"},
      {"closing escape outside a run copied", "a~}b", "a~}b"},
      {"tilde as the last byte", "a~", "a~"},
      {"zero byte copied", Bytes("a\0b", 3), Bytes("a\0b", 3)},
      // GB mode: only "~}" is recognised
      {"tilde CR in a run is a pair", "~{~\r~}", Of({0xFE, 0x8D})},
      {"doubled tilde in a run is a pair", "~{~~~}", Of({0xFE, 0xFE})},
      {"line end in a run is a pair byte", "~{\nV~}", Of({0x8A, 0xD6})},
      {"unclosed run", "~{VPND", Of({0xD6, 0xD0, 0xCE, 0xC4})},
      // Half a character at the end of the input is written as it stands
      {"odd byte at the end of a run", "~{VPV", Of({0xD6, 0xD0, 0x56})},
      {"lone byte after the opening", "~{V", "V"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int n = -1;
    EXPECT_EQ(Hex(InternalInPlace(c.input, &n)), Hex(c.expected));
    EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    EXPECT_EQ(Hex(InternalSeparate(c.input)), Hex(c.expected));
  }
}

TEST_F(HzInternal, EmptyOrNegativeLengthWritesOneZero) {
  for (int len : {0, -1, -100}) {
    ExactBuffer<> dst{0x55};
    unsigned char src[] = "~{VP~}";
    EXPECT_EQ(Conv_HZ_To_Internal_Str(src, dst.data(), len), 0);
    EXPECT_EQ(dst[0], 0);
  }
}

// The decoder never looks at the byte after its input: half a character
// there is neither paired with a terminating zero nor with another byte,
// and that byte is left as it was.
TEST_F(HzInternal, ByteAfterTheInputIsNeitherReadNorWritten) {
  SetDBCoding(DBCODE_GB);
  for (int after : {0x00, 0x50}) {
    ExactBuffer<> buf{'~', '{', 'V', 'P', 'V', after, 0};
    int n = Conv_HZ_To_Internal_Str(buf.data(), buf.data(), 5);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Hex(Bytes(buf.chars(), 4)), Hex(Of({0xD6, 0xD0, 0x56, 0x00})));
    EXPECT_EQ(buf[5], after);
  }
}

TEST_F(HzInternal, TextEncodedByPythonsHzCodec) {
  SetDBCoding(DBCODE_GB);
  for (const ByteCase &c : kPythonHzCases) {
    Bytes hz = c.input.bytes();
    EXPECT_EQ(Hex(InternalInPlace(hz)), Hex(c.expected.bytes())) << Hex(hz);
  }
}

TEST_F(HzInternal, Big5CurrentConvertsTheClosedRuns) {
  if (!GbBig5TableAvailable()) GTEST_SKIP() << "GB/Big5 table not found";
  SetDBCoding(DBCODE_BIG5);
  const Case cases[] = {
      {"one pair", "A~{VP~}B", Of({0x41, 0xA4, 0xA4, 0x42})},
      {"ASCII between runs stays", "~{VP~}a~{VP~}", Of({0xA4, 0xA4, 'a', 0xA4, 0xA4})},
      {"run after the last close stays GB", "~{VP~}x~{VP", Of({0xA4, 0xA4, 'x', 0xD6, 0xD0})},
      {"no run closed: nothing converted", "~{VP", Of({0xD6, 0xD0})},
      {"text before the first run stays", Bytes("\xB0\xA1~{VP~}"), Of({0xB0, 0xA1, 0xA4, 0xA4})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(InternalInPlace(c.input)), Hex(c.expected));
  }
}

TEST_F(HzInternal, Big5CurrentConvertsRunsOfAnyLength) {
  if (!GbBig5TableAvailable()) GTEST_SKIP() << "GB/Big5 table not found";
  for (int pairs : {1, 2, 94, 500}) {
    SCOPED_TRACE(pairs);
    Bytes hz = "x~{", gb;
    for (int i = 0; i < pairs; ++i) {
      int lead = 0xB0 + (i / 94) % 0x40, trail = 0xA1 + i % 94;
      hz += static_cast<char>(lead & 0x7F);
      hz += static_cast<char>(trail & 0x7F);
      gb += static_cast<char>(lead);
      gb += static_cast<char>(trail);
    }
    hz += "~}y";
    ExactBuffer<> ref = Terminated(gb);
    ASSERT_EQ(Conv_GB_To_Big5_Str(ref.data(), ref.data() + gb.size()), 1);
    SetDBCoding(DBCODE_BIG5);
    EXPECT_EQ(Hex(InternalInPlace(hz)), Hex("x" + Bytes(ref.chars(), gb.size()) + "y"));
  }
}

TEST_F(HzToGb, LooserEscapes) {
  SetDBCoding(DBCODE_GB);
  struct GbCase {
    const char *name;
    Bytes input;
    Bytes plain;  // keep 0
    Bytes kept;   // keep 1
  };
  const GbCase cases[] = {
      {"run between ASCII", "A~{VP~}B", Of({0x41, 0xD6, 0xD0, 0x42}),
       Of({0x41, 0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D, 0x42})},
      {"reversed pairs", "{~VP}~", Of({0xD6, 0xD0}), Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D})},
      {"8-bit GB and a letter in a run", Bytes("~{\xD6\xD0x~}"), Of({0xD6, 0xD0, 0x78}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x78, 0x7E, 0x7D})},
      {"7-bit pair before 8-bit text", Bytes("~{VP\xB0\xA1VP~}"),
       Of({0xD6, 0xD0, 0xB0, 0xA1, 0x56, 0x50}), Of({0x7E, 0x7B, 0xD6, 0xD0, 0xB0, 0xA1, 0x56,
                                                     0x50, 0x7E, 0x7D})},
      {"doubled tilde copied", "a~~b", "a~~b", "a~~b"},
      {"tilde LF copied", "a~\nb", "a~\nb", "a~\nb"},
      {"lone close drops the next byte", "~{VP}xab", Of({0xD6, 0xD0, 'a', 'b'}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D, 'a', 'b'})},
      {"lone close as the last byte", "~{VP}", Of({0xD6, 0xD0}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D})},
      {"tilde after a close before LF dropped", "~{VP~}~\nX", Of({0xD6, 0xD0, '\n', 'X'}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D, 0x7E, '\n', 'X'})},
      {"tilde after a close before CR dropped", "~{VP~}~\rX", Of({0xD6, 0xD0, '\r', 'X'}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D, 0x7E, '\r', 'X'})},
      {"lone close takes the tilde along", "~{VP}~\rX", Of({0xD6, 0xD0, '\r', 'X'}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D, '\r', 'X'})},
      {"tilde after a close before other kept", "~{VP~}~x", Of({0xD6, 0xD0, '~', 'x'}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 0x7E, 0x7D, '~', 'x'})},
      {"half a character at the end", "~{VPV", Of({0xD6, 0xD0, 'V'}),
       Of({0x7E, 0x7B, 0xD6, 0xD0, 'V'})},
      {"final tilde does not close", "~{~", "~", "~{~"},
      {"stops at a zero byte", Bytes("ab\0cd", 5), "ab", "ab"},
      {"stops at a zero byte in a run", Bytes("~{VP\0ND~}", 9), Of({0xD6, 0xD0}),
       Of({0x7E, 0x7B, 0xD6, 0xD0})},
  };
  for (const GbCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(ToGb(c.input, false)), Hex(c.plain));
    EXPECT_EQ(Hex(ToGb(c.input, true)), Hex(c.kept));
  }
}

// The output stops once it holds len bytes; a step begun below that may
// pass it by one byte, and the zero then lies at len + 1.
TEST_F(HzToGb, OutputBoundedByTheLength) {
  SetDBCoding(DBCODE_GB);
  EXPECT_EQ(Hex(ToGb("~{VP", true)), Hex(Of({0x7E, 0x7B, 0xD6, 0xD0})));
  EXPECT_EQ(Hex(ToGb("~{}", true)), Hex(Of({0x7E, 0x7B, 0x7E, 0x7D})));
  // A length shorter than the text: only len bytes are read.
  EXPECT_EQ(Hex(ToGb("~{VPND~}", false, 4)), Hex(Of({0xD6, 0xD0})));
  for (int len : {0, -1}) {
    ExactBuffer<> dst{0x55};
    unsigned char src[] = "abc";
    EXPECT_EQ(Conv_HZ_To_GB_Str(src, dst.data(), len, 1), 0);
    EXPECT_EQ(dst[0], 0);
  }
}

TEST_F(HzToGb, UnwritableOutputWritesNothing) {
  unsigned char src[] = "~{VP~}";
  EXPECT_EQ(Conv_HZ_To_GB_Str(src, nullptr, 6, 0), 0);
  EXPECT_EQ(Conv_HZ_To_GB_Str(src, nullptr, 0, 0), 0);
}

#if defined(_WIN32)
// On Windows the writability test probes the pages: an output area in the
// program's read-only data stops the decoder before its first byte.
TEST_F(HzToGb, ReadOnlyOutputStopsTheDecoder) {
  static const unsigned char kReadOnly[16] = {0x55};
  unsigned char src[] = "~{VP~}";
  EXPECT_EQ(Conv_HZ_To_GB_Str(src, const_cast<unsigned char *>(kReadOnly), 6, 0), 0);
  EXPECT_EQ(kReadOnly[0], 0x55);
}
#endif

TEST_F(HzToGb, TextWithoutTildesFromPythonsHzCodec) {
  SetDBCoding(DBCODE_GB);
  for (const ByteCase &c : kPythonHzCases) {
    Bytes hz = c.input.bytes();
    Bytes gb = c.expected.bytes();
    // This decoder has no "~~" rule and drops the byte after a lone "}";
    // texts with those are decoded by Conv_HZ_To_Internal_Str only.
    if (hz.find("~~") != Bytes::npos || gb.find('}') != Bytes::npos ||
        gb.find('{') != Bytes::npos || gb.find('\0') != Bytes::npos)
      continue;
    EXPECT_EQ(Hex(ToGb(hz, false)), Hex(gb)) << Hex(hz);
  }
}

TEST_F(HzToGb, Big5CurrentConvertsEachCharacter) {
  if (!GbBig5TableAvailable()) GTEST_SKIP() << "GB/Big5 table not found";
  SetDBCoding(DBCODE_BIG5);
  EXPECT_EQ(Hex(ToGb("A~{VP~}B", false)), Hex(Of({0x41, 0xA4, 0xA4, 0x42})));
  EXPECT_EQ(Hex(ToGb(Bytes("~{\xD6\xD0~}"), false)), Hex(Of({0xA4, 0xA4})));
}

}  // namespace
