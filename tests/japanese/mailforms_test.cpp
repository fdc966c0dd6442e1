// ISO-2022 escape-sequence and MIME encoded-word decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"
#include "reference.h"

namespace {

// Kept as int so they can stand beside character literals and hex bytes in the lists that B()
// takes.
constexpr int ESC = 0x1B, SO = 0x0E, SI = 0x0F;

// Takes ints so that bytes of 0x80 and more need no cast in the tables; each value is cut to its
// low eight bits.
Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<unsigned char>(x));
  return b;
}
// A literal passed here ends at its first zero byte on its way into std::string, so data that
// contains zeros has to be built with B().
Bytes S(const std::string &s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A marker, not a length: Decode swaps it for the text's size. It must stay different from the
// real values tests pass, which include 0 and -5.
constexpr int kWholeText = -0x7FFFFFFF;

enum class Decoder { kIso2022, kIso2022Brackets, kJis7Bit, kJis7BitInternal, kMime };

// Room the destination needs beyond the length, terminating zero included.
std::size_t Slack(Decoder d) {
  // The limit is checked only after a unit is written, so the worst case starts one byte below it.
  // With brackets that is length - 1, plus '[', a pair and ']', plus the zero: length + 4. A MIME
  // group writes up to three bytes, giving length + 3, and a bare pair gives length + 2.
  switch (d) {
    case Decoder::kIso2022Brackets: return 4;
    case Decoder::kMime: return 3;
    default: return 2;
  }
}

// Source and destination may be the same pointer, which is how DecodeInPlace calls it. The result
// is the number of bytes written, without the terminating zero.
int Run(Decoder d, unsigned char *src, unsigned char *dst, int length) {
  switch (d) {
    case Decoder::kIso2022: return Conv_ISO2022_To_EUC_Str(src, dst, length, 0);
    case Decoder::kIso2022Brackets: return Conv_ISO2022_To_EUC_Str(src, dst, length, 1);
    case Decoder::kJis7Bit: return Conv_JIS7Bit_To_EUC_Str(src, dst, length, 0);
    case Decoder::kJis7BitInternal: return Conv_JIS7Bit_To_Internal_Str(src, dst, length);
    case Decoder::kMime: return Conv_MIME_To_EUC_Str(src, dst, length);
  }
  // Reached only for a value outside the enumeration; the negative count then fails the check in
  // Decode.
  return -1;
}

// Decodes text (zero-terminated in a buffer of exactly its size) into a
// destination of exactly length + slack bytes; returns the counted output
// and checks the terminator after it.
Bytes Decode(Decoder d, const Bytes &text, int length = kWholeText) {
  if (length == kWholeText) length = static_cast<int>(text.size());
  ExactBuffer<> src(text.size() + 1);
  std::copy(text.begin(), text.end(), src.data());
  // A negative length is raised to 0 before the cast, which would otherwise turn it into a huge
  // size. Even then the slack leaves room for the terminator that is checked below.
  ExactBuffer<> dst(static_cast<std::size_t>(std::max(length, 0)) + Slack(d));
  // The fill must not be zero, or the terminator check below would pass without the decoder having
  // written anything.
  std::fill(dst.data(), dst.data() + dst.size(), 0xCC);
  const int n = Run(d, src.data(), dst.data(), length);
  EXPECT_GE(n, 0);
  // Strictly less, because the terminator stands at index n and needs a byte of its own.
  EXPECT_LT(static_cast<std::size_t>(n), dst.size());
  EXPECT_EQ(dst[static_cast<std::size_t>(n)], 0);
  return Bytes(dst.data(), dst.data() + n);
}

// The same decoding done in place.
Bytes DecodeInPlace(Decoder d, const Bytes &text) {
  const int length = static_cast<int>(text.size());
  // One area serves as both input and output, so a decoder whose writes overtook its reads would
  // destroy text it has yet to read, and the result would differ from the one Decode gives.
  ExactBuffer<> buf(text.size() + Slack(d));
  std::copy(text.begin(), text.end(), buf.data());
  const int n = Run(d, buf.data(), buf.data(), length);
  EXPECT_EQ(buf[static_cast<std::size_t>(n)], 0);
  return Bytes(buf.data(), buf.data() + n);
}

// One row of a table: `what` labels a failure, `in` and `out` leave out the terminating zero, and
// `coding` counts only where the test's loop passes it to SetDBCoding.
struct Case {
  const char *what;
  int coding;
  Decoder decoder;
  Bytes in;
  Bytes out;
};

class MailForms : public CodingTest {};

// A run after ESC $ is read in pairs until the second byte is ESC or the pair is ESC and '('; one
// more byte is then swallowed. So in 24 22 24 ESC ( B A the pair 24 ESC ends the run, '(' is
// swallowed, and B and A come out as text. Likewise a designation inside a run becomes ordinary
// pairs: ESC $ gives 9B A4.
TEST_F(MailForms, EscapeSequenceCases) {
  // The pair 24 22 with its high bits set is EUC A4 A2, which is 82 A0 in Shift-JIS; the same
  // input therefore shows which output coding was used.
  const Bytes aa = B({ESC, '$', 'B', 0x24, 0x22, ESC, '(', 'B', 'A'});
  const Case cases[] = {
      // Runs and their output coding.
      {"JIS X 0208 run, EUC", DBCODE_EUCJIS, Decoder::kIso2022, aa, B({0xA4, 0xA2, 'A'})},
      {"JIS X 0208 run, Shift-JIS", DBCODE_SHIFTJIS, Decoder::kIso2022, aa, B({0x82, 0xA0, 'A'})},
      {"brackets around the sequence", DBCODE_EUCJIS, Decoder::kIso2022Brackets, aa,
       B({'[', 0xA4, 0xA2, ']', 'A'})},
      {"second name", DBCODE_EUCJIS, Decoder::kJis7Bit, aa, B({0xA4, 0xA2, 'A'})},
      {"internal form", DBCODE_SHIFTJIS, Decoder::kJis7BitInternal, aa, B({0x82, 0xA0, 'A'})},
      {"GB current stays EUC", DBCODE_GB, Decoder::kIso2022, aa, B({0xA4, 0xA2, 'A'})},
      {"ESC $ @ and ESC $ ( D start runs alike", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', '@', 0x30, 0x21, ESC, '(', 'J', ESC, '$', '(', 'D', 0x24, 0x22, ESC, '(', 'B'}),
       B({0xB0, 0xA1, 0xA4, 0xA2})},
      {"shift-out run with a space", DBCODE_EUCJIS, Decoder::kIso2022,
       B({SO, 0x24, 0x22, ' ', 0x24, 0x22, SI, 'B'}), B({0xA4, 0xA2, ' ', 0xA4, 0xA2, 'B'})},
      {"controls inside a shift-out run", DBCODE_EUCJIS, Decoder::kIso2022,
       B({SO, '\r', '\n', ESC, 0x24, 0x22, SI}), B({'\r', '\n', ESC, 0xA4, 0xA2})},
      {"ESC ( J alone leaves its final byte", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '(', 'J'}), B({'J'})},
      {"ESC K run ends at the next escape", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, 'K', 0x24, 0x22, ESC, 'H'}), B({0xA4, 0xA2, 'H'})},
      {"ESC K run in Shift-JIS", DBCODE_SHIFTJIS, Decoder::kIso2022,
       B({ESC, 'K', 0x24, 0x22, ESC}), B({0x82, 0xA0})},
      {"lone byte before the closing escape is dropped", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', 'B', 0x24, 0x22, 0x24, ESC, '(', 'B', 'A'}), B({0xA4, 0xA2, 'B', 'A'})},
      {"ESC $ ) designation writes nothing", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', ')', 'C', 'a', 'b'}), B({'a', 'b'})},
      {"new designation inside a run is pairs", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', 'B', ESC, '$', 'B', 0x24, 0x22, ESC, '(', 'B'}),
       B({0x9B, 0xA4, 0xC2, 0xA4, 'B'})},
      {"line ends do not end a run", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', 'B', '\r', '\n', ESC, '(', 'B'}), B({0x8D, 0x8A})},
      {"other escapes are consumed", DBCODE_EUCJIS, Decoder::kIso2022, B({'x', ESC, 'N', 'y'}),
       B({'x', 'y'})},
      {"other escapes in brackets", DBCODE_EUCJIS, Decoder::kIso2022Brackets, B({ESC, 'N', 'y'}),
       B({'[', ']', 'y'})},
      {"8-bit byte copied with the next", DBCODE_EUCJIS, Decoder::kIso2022, B({0xB0, ESC, 'A'}),
       B({0xB0, ESC, 'A'})},
      // Text cut off by its end inside a unit.
      {"cut: ESC", DBCODE_EUCJIS, Decoder::kIso2022Brackets, B({'a', ESC}), B({'a'})},
      {"cut: ESC $", DBCODE_EUCJIS, Decoder::kIso2022Brackets, B({ESC, '$'}), B({'[', ']'})},
      {"cut: ESC $ (", DBCODE_EUCJIS, Decoder::kIso2022, B({ESC, '$', '('}), B({})},
      {"cut: ESC $ B", DBCODE_EUCJIS, Decoder::kIso2022, B({ESC, '$', 'B'}), B({})},
      {"cut: lone byte of a run", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', 'B', 0x24, 0x22, 0x24}), B({0xA4, 0xA2})},
      {"cut: run without its closing escape", DBCODE_EUCJIS, Decoder::kIso2022,
       B({ESC, '$', 'B', 0x24, 0x22}), B({0xA4, 0xA2})},
      {"cut: ESC K", DBCODE_EUCJIS, Decoder::kIso2022, B({ESC, 'K', 0x24}), B({})},
      {"cut: shift-out", DBCODE_EUCJIS, Decoder::kIso2022, B({SO}), B({})},
      {"cut: shift-out lone byte", DBCODE_EUCJIS, Decoder::kIso2022, B({SO, 0x24, 0x22, 0x24}),
       B({0xA4, 0xA2})},
      {"cut: 8-bit byte kept alone", DBCODE_EUCJIS, Decoder::kIso2022, B({'a', 0xB0}),
       B({'a', 0xB0})},
  };
  for (const auto &c : cases) {
    // Must come before the decoding, since the current coding decides the form of the pairs, and
    // neighbouring rows want different ones.
    SetDBCoding(c.coding);
    EXPECT_EQ(Decode(c.decoder, c.in), c.out) << c.what;
    EXPECT_EQ(DecodeInPlace(c.decoder, c.in), c.out) << c.what << " (in place)";
  }
}

// Setting the high bits turns 56 50 into D6 D0, which is then converted to A4 A4. The final byte
// 'A' of the designation plays no part: the current coding selects the conversion.
TEST_F(MailForms, GbRunsGoToBig5WhenBig5IsCurrent) {
  SetDBCoding(DBCODE_BIG5);
  // GB D6D0 (中) is Big5 A4A4; an ESC K run keeps its EUC form.
  EXPECT_EQ(Decode(Decoder::kIso2022, B({ESC, '$', 'A', 0x56, 0x50, ESC, '(', 'B'})),
            B({0xA4, 0xA4}));
  // An ESC K run skips the Big5 step, and the ESC that closes it takes no further byte with it.
  EXPECT_EQ(Decode(Decoder::kIso2022, B({ESC, 'K', 0x56, 0x50, ESC})), B({0xD6, 0xD0}));
  EXPECT_EQ(Decode(Decoder::kIso2022, B({SO, 0x56, 0x50, SI})), B({0xA4, 0xA4}));
}

// The length limits the source position and the output count alike, and both are tested between
// units. A unit begun below the limit is finished, even with source bytes that lie past it.
TEST_F(MailForms, OneLengthBoundsBothSides) {
  SetDBCoding(DBCODE_EUCJIS);
  // Two pairs, so that a decoder which failed to stop after the first would show 24 24 in the
  // output.
  const Bytes run = B({ESC, '$', 'B', 0x24, 0x22, 0x24, 0x24, ESC, '(', 'B', 'x'});
  // The first unit is always done whole, then the length stops decoding.
  EXPECT_EQ(Decode(Decoder::kIso2022Brackets, run, 1), B({'[', 0xA4, 0xA2, ']'}));
  EXPECT_EQ(Decode(Decoder::kIso2022, run, 1), B({0xA4, 0xA2}));
  EXPECT_EQ(Decode(Decoder::kIso2022, S("abcdef"), 3), S("abc"));
  // The largest overshoot: one byte below the length, then a whole sequence.
  EXPECT_EQ(Decode(Decoder::kIso2022Brackets, B({'a'}) + run, 2), B({'a', '[', 0xA4, 0xA2, ']'}));
  // 'a' fills one of two bytes, then B0 begins at position 1 and takes A1 from beyond the length:
  // three bytes written for a length of 2.
  EXPECT_EQ(Decode(Decoder::kIso2022, B({'a', 0xB0, 0xA1}), 2), B({'a', 0xB0, 0xA1}));
  // The word begins at position 1, below the length. Its single group of four '/' (63 each) gives
  // three FF bytes, so four bytes are written for a length of 2, the most that the MIME slack
  // allows for.
  EXPECT_EQ(Decode(Decoder::kMime, S("a=??B?////?="), 2), S("a") + B({0xFF, 0xFF, 0xFF}));
  for (Decoder d : {Decoder::kIso2022, Decoder::kIso2022Brackets, Decoder::kMime}) {
    EXPECT_EQ(Decode(d, S("abc"), 0), B({}));
    // A negative length behaves like zero: nothing is decoded, a count of 0 is returned and the
    // terminator is still written.
    EXPECT_EQ(Decode(d, S("abc"), -5), B({}));
  }
}

TEST_F(MailForms, MimeCases) {
  const Case cases[] = {
      {"B word of ISO-2022-JP text", 0, Decoder::kMime, S("=?ISO-2022-JP?B?GyRCJCIbKEI=?="),
       B({ESC, '$', 'B', 0x24, 0x22, ESC, '(', 'B'})},
      {"Q word keeps the underscore", 0, Decoder::kMime, S("=?iso-8859-1?q?a=E9_b?="),
       B({'a', 0xE9, '_', 'b'})},
      {"lower-case hex digits", 0, Decoder::kMime, S("=?x?Q?=e9=0a?="), B({0xE9, 0x0A})},
      {"'=' outside words is dropped", 0, Decoder::kMime, S("a=b"), S("ab")},
      {"'=' at the end keeps the terminator as data", 0, Decoder::kMime, S("a="), B({'a', 0})},
      {"empty character set", 0, Decoder::kMime, S("=??B?YWI=?="), S("ab")},
      {"'=' skipped between groups", 0, Decoder::kMime, S("=?x?b?YQ==YWI=?="), S("aab")},
      {"outside the alphabet counts as A", 0, Decoder::kMime, S("=?x?B?*WI=?="),
       B({0x01, 'b'})},
      {"bad hex ends the word", 0, Decoder::kMime, S("=?x?q?a=Zb?=c"), S("aZb?c")},
      {"unknown letter drops the header", 0, Decoder::kMime, S("=?x?X?abc"), S("abc")},
      {"no '?' after the letter", 0, Decoder::kMime, S("=?x?Bz"), S("z")},
      {"white space between words stays", 0, Decoder::kMime, S("=?x?Q?a?= =?x?B?Yg==?="),
       S("a b")},
      {"8-bit byte copied with the next", 0, Decoder::kMime, B({0xB0, '=', 'x'}),
       B({0xB0, '=', 'x'})},
      // Cut off by the end.
      {"cut: =?", 0, Decoder::kMime, S("a=?"), S("a")},
      {"cut: character set", 0, Decoder::kMime, S("=?abc"), B({})},
      {"cut: letter", 0, Decoder::kMime, S("=?x?"), B({})},
      {"cut: after the letter", 0, Decoder::kMime, S("=?x?B"), B({})},
      {"cut: B group of two", 0, Decoder::kMime, S("=?x?B?QUJD" "QQ"), S("ABCA")},
      {"cut: B group of three", 0, Decoder::kMime, S("=?x?B?QUI"), S("AB")},
      {"cut: B group of one", 0, Decoder::kMime, S("=?x?B?Q"), B({})},
      {"cut: Q escape", 0, Decoder::kMime, S("=?x?Q?a=4"), S("a4")},
      {"cut: before ?=", 0, Decoder::kMime, S("=?x?Q?ab?"), S("ab?")},
  };
  for (const auto &c : cases) {
    // The coding column is not applied here; MIME decoding yields bytes without converting pairs.
    EXPECT_EQ(Decode(c.decoder, c.in), c.out) << c.what;
    EXPECT_EQ(DecodeInPlace(c.decoder, c.in), c.out) << c.what << " (in place)";
  }
}

TEST(Base64Alphabet, EveryCharacterDecodesAsPython) {
  // "QUJD" is "ABC"; each base64 character at the first place of a group.
  const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    // With A (0) in the other three places, the first byte is the index times 4 and the others are
    // zero: 'B' gives 4, '/' gives 63 * 4 = 252. '=' is left out of the alphabet because at the
    // start of a group it is skipped.
    Bytes word = S("=?x?B?") + Bytes{static_cast<unsigned char>(alphabet[i])} + S("AAA?=");
    EXPECT_EQ(Decode(Decoder::kMime, word), B({static_cast<int>(i * 4), 0, 0})) << alphabet[i];
  }
}

// ---- Against Python's iso2022_jp codec and email package -----------------

TEST_F(MailForms, Iso2022JpFromPythonDecodes) {
  const auto rows = LoadReference("iso2022jp.txt");
  // Without this an empty table would let the loop pass having compared nothing.
  ASSERT_GT(rows.size(), 100u);
  for (const auto &row : rows) {
    SetDBCoding(DBCODE_EUCJIS);
    ASSERT_EQ(Decode(Decoder::kIso2022, row[0]), row[1]);
    SetDBCoding(DBCODE_SHIFTJIS);
    // Each row holds the ISO-2022-JP text, its EUC form and its Shift-JIS form. The second
    // decoding also changes the entry point and works in place, so both are covered by the same
    // rows.
    ASSERT_EQ(DecodeInPlace(Decoder::kJis7BitInternal, row[0]), row[2]);
  }
}

TEST_F(MailForms, MimeHeadersFromPythonDecode) {
  const auto rows = LoadReference("mime.txt");
  ASSERT_GT(rows.size(), 10u);
  for (const auto &row : rows) {
    // Unlike the loop above, a mismatch here does not end the test, so every differing header is
    // reported, with its source text.
    EXPECT_EQ(Decode(Decoder::kMime, row[0]), row[1])
        << std::string(row[0].begin(), row[0].end());
    EXPECT_EQ(DecodeInPlace(Decoder::kMime, row[0]), row[1]);
  }
}

}  // namespace
