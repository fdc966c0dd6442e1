// The 7-bit encoder: the worked examples and the folding rules as tables
// of cases, the output kept inside its buffer, half-width katakana against
// their NFKC forms, and round trips of random text through the chunk loop
// and the decoders.
#include <gtest/gtest.h>

#include <random>

#include "coding_guard.h"
#include "transfer_support.h"

#include "python_cases.inc"

namespace {

struct Result {
  Bytes out;
  int inout;
  int consumed;
};

// One call with a source of exactly srclen + 1 bytes (the last one `after`)
// and an output buffer of exactly |inout| bytes (at least one).
Result EncodeOnce(int coding, const Bytes &source, int inout, int after = 0) {
  ExactBuffer<> src(source.size() + 1);
  if (!source.empty()) std::memcpy(src.data(), source.data(), source.size());
  src[source.size()] = static_cast<unsigned char>(after);
  std::size_t size = static_cast<std::size_t>(inout < 0 ? -inout : inout);
  ExactBuffer<> dst(size == 0 ? 1 : size);
  int io = inout;
  const unsigned char *next = Conv_CurrentCode_To_7Bit(coding, src.data(),
                                                       static_cast<int>(source.size()), dst.data(), &io);
  EXPECT_GE(io, 0);
  EXPECT_LT(static_cast<std::size_t>(io), dst.size());
  EXPECT_EQ(dst[static_cast<std::size_t>(io)], 0);
  return {Bytes(dst.chars(), static_cast<std::size_t>(io)), io, static_cast<int>(next - src.data())};
}

const Bytes kHanzi = Of({0xB0, 0xA1});   // GB and EUC-JIS, no line-breaking class
const Bytes k7Hanzi = "0!";
const Bytes kHzIn = "~{", kHzOut = "~}", kHzBreak = "~}~\r\n";
const Bytes kIsoIn = "\x1b$B", kIsoOut = "\x1b(J", kIsoBreak = "\x1b(J\r\n";

struct EncodeCase {
  const char *name;
  int coding;  // also made current, for the line-breaking classes
  Bytes source;
  int inout;
  Bytes expected;
  int consumed;  // -1: all of the source
};

void RunCases(const std::vector<EncodeCase> &cases) {
  for (const EncodeCase &c : cases) {
    SCOPED_TRACE(c.name);
    SetDBCoding(c.coding);
    Result r = EncodeOnce(c.coding, c.source, c.inout);
    EXPECT_EQ(Hex(r.out), Hex(c.expected));
    EXPECT_EQ(r.inout, static_cast<int>(c.expected.size()));
    EXPECT_EQ(r.consumed, c.consumed < 0 ? static_cast<int>(c.source.size()) : c.consumed);
  }
}

class Encoder : public CodingTest {};

TEST_F(Encoder, WorkedExamples) {
  const Bytes forty = Repeat(kHanzi, 40);
  RunCases({
      {"40 hanzi, HZ, chunk mode", DBCODE_GB, forty, 200,
       kHzIn + Repeat(k7Hanzi, 37) + kHzBreak + kHzIn + Repeat(k7Hanzi, 3) + kHzOut, -1},
      {"40 hanzi, ISO-2022, folding mode", DBCODE_EUCJIS, forty, -200,
       kIsoIn + Repeat(k7Hanzi, 37) + kIsoBreak + kIsoIn + Repeat(k7Hanzi, 3) + kIsoOut, -1},
      {"40 hanzi, ISO-2022, chunk mode: one line", DBCODE_EUCJIS, forty, 200,
       kIsoIn + Repeat(k7Hanzi, 40) + kIsoOut, -1},
      {"abc-space, HZ, chunk mode: soft break, early end", DBCODE_GB, Repeat("abc ", 30), 200,
       Repeat("abc ", 19) + "~\r\n" + Repeat("abc ", 6), 100},
  });
  // The byte counts the examples give.
  SetDBCoding(DBCODE_GB);
  EXPECT_EQ(EncodeOnce(DBCODE_GB, forty, 200).inout, 91);
  SetDBCoding(DBCODE_EUCJIS);
  EXPECT_EQ(EncodeOnce(DBCODE_EUCJIS, forty, -200).inout, 94);
  EXPECT_EQ(EncodeOnce(DBCODE_EUCJIS, forty, 200).inout, 86);
  SetDBCoding(DBCODE_GB);
  EXPECT_EQ(EncodeOnce(DBCODE_GB, Repeat("abc ", 30), 200).inout, 103);
}

TEST_F(Encoder, EmptySourceOrSmallBuffer) {
  RunCases({
      {"srclen 0", DBCODE_GB, "", 200, "", 0},
      {"size 10", DBCODE_GB, "abc", 10, "", 0},
      {"size -10", DBCODE_EUCJIS, "abc", -10, "", 0},
      {"size 1", DBCODE_GB, "abc", 1, "", 0},
      {"size 0", DBCODE_GB, "abc", 0, "", 0},
      {"size 11: one step", DBCODE_GB, "abc", 11, "a", 1},
      {"size 13: three steps", DBCODE_GB, "abc", 13, "abc", -1},
  });
  for (int srclen : {0, -1, -50}) {
    ExactBuffer<> dst{0x55, 0x55};
    unsigned char src[] = "abc";
    int io = 2;
    EXPECT_EQ(Conv_CurrentCode_To_7Bit(DBCODE_GB, src, srclen, dst.data(), &io), src);
    EXPECT_EQ(io, 0);
    EXPECT_EQ(dst[0], 0);
  }
}

TEST_F(Encoder, MarkersAndBytes) {
  RunCases({
      {"shift-out before the end", DBCODE_GB, kHanzi, 200, kHzIn + k7Hanzi + kHzOut, -1},
      {"tilde doubled in HZ", DBCODE_BIG5, "a~b", 200, "a~~b", -1},
      {"tilde copied in ISO-2022", DBCODE_EUCJIS, "a~b", 200, "a~b", -1},
      {"single byte after a run", DBCODE_GB, kHanzi + "x" + kHanzi, 200,
       kHzIn + k7Hanzi + kHzOut + "x" + kHzIn + k7Hanzi + kHzOut, -1},
      {"bytes 0x80..0xA0 copied", DBCODE_GB, Of({0x80, 0xA0, 'a'}), 200, Of({0x80, 0xA0, 'a'}), -1},
      {"EUC-JIS pair", DBCODE_EUCJIS, Of({0xA4, 0xA2}), 200, kIsoIn + "$\"" + kIsoOut, -1},
      {"Shift-JIS pair converted", DBCODE_SHIFTJIS, Of({0x82, 0xA0, 'A'}), 200,
       kIsoIn + "$\"" + kIsoOut + "A", -1},
      {"Shift-JIS lead below 0xA1", DBCODE_SHIFTJIS, Of({0x88, 0x9F}), 200, kIsoIn + "0!" + kIsoOut, -1},
      {"Shift-JIS user area becomes ??", DBCODE_SHIFTJIS, Of({0xF0, 0x40, 'a'}), 200, "??a", -1},
      {"Shift-JIS 0x80 and 0xA0 copied", DBCODE_SHIFTJIS, Of({0x80, 0xA0}), 200, Of({0x80, 0xA0}), -1},
      {"half-width kana widened", DBCODE_SHIFTJIS, Of({0xB1, 'A'}), 200, kIsoIn + "%\"" + kIsoOut + "A", -1},
      {"voiced mark folded", DBCODE_SHIFTJIS, Of({0xB6, 0xDE}), 200, kIsoIn + "%," + kIsoOut, -1},
      {"kana at the end is not paired", DBCODE_SHIFTJIS, Of({0xB6}), 200, kIsoIn + "%+" + kIsoOut, -1},
  });
}

// A lead byte in the last position takes its trail from the byte after the
// source; when that is the terminating zero it is left for the next call.
TEST_F(Encoder, LeadByteInTheLastPosition) {
  SetDBCoding(DBCODE_GB);
  Result r = EncodeOnce(DBCODE_GB, Of({'a', 0xB0}), 200, 0x00);
  EXPECT_EQ(Hex(r.out), Hex("a"));
  EXPECT_EQ(r.consumed, 1);
  r = EncodeOnce(DBCODE_GB, Of({'a', 0xB0}), 200, 0xA1);
  EXPECT_EQ(Hex(r.out), Hex("a" + kHzIn + k7Hanzi + kHzOut));
  EXPECT_EQ(r.consumed, 3);
  SetDBCoding(DBCODE_SHIFTJIS);
  r = EncodeOnce(DBCODE_SHIFTJIS, Of({0xF0}), 200, 0x00);
  EXPECT_EQ(r.consumed, 0);
  r = EncodeOnce(DBCODE_SHIFTJIS, Of({0x82}), 200, 0xA0);
  EXPECT_EQ(Hex(r.out), Hex(kIsoIn + "$\"" + kIsoOut));
  EXPECT_EQ(r.consumed, 2);
}

TEST_F(Encoder, LineBreaks) {
  const Bytes open_gb = Of({0xA1, 0xBE}), close_gb = Of({0xA1, 0xBF});  // 【 】
  const Bytes open_euc = Of({0xA1, 0xD6}), close_euc = Of({0xA1, 0xD7});  // 「 」
  const Bytes line = Repeat(kHanzi, 50);
  RunCases({
      {"letters never break, HZ", DBCODE_GB, Repeat("a", 100), 200, Repeat("a", 100), -1},
      {"letters never break, ISO folding", DBCODE_EUCJIS, Repeat("a", 100), -200, Repeat("a", 100), -1},
      {"hanzi line broken after width 72, HZ folding", DBCODE_GB, line, -300,
       kHzIn + Repeat(k7Hanzi, 37) + kHzBreak + kHzIn + Repeat(k7Hanzi, 13) + kHzOut, -1},
      {"break at the end of the input", DBCODE_GB, Repeat(kHanzi, 37), 200,
       kHzIn + Repeat(k7Hanzi, 37) + kHzBreak, -1},
      {"opening mark past 70 begins the next line", DBCODE_GB,
       Repeat(kHanzi, 36) + open_gb + kHanzi, 200,
       kHzIn + Repeat(k7Hanzi, 36) + kHzBreak + kHzIn + "!>" + k7Hanzi + kHzOut, -1},
      {"opening mark after single bytes", DBCODE_GB, Repeat("a", 71) + open_gb, 200,
       Repeat("a", 71) + kHzIn + kHzBreak + kHzIn + "!>" + kHzOut, -1},
      {"opening mark at width 70 stays", DBCODE_GB, Repeat(kHanzi, 35) + open_gb, 200,
       kHzIn + Repeat(k7Hanzi, 35) + "!>" + kHzOut, -1},
      {"closing mark stays on the line", DBCODE_GB, Repeat(kHanzi, 37) + close_gb + kHanzi, 200,
       kHzIn + Repeat(k7Hanzi, 37) + "!?" + kHzBreak + kHzIn + k7Hanzi + kHzOut, -1},
      {"ISO folding: closing mark stays", DBCODE_EUCJIS, Repeat(kHanzi, 37) + close_euc + kHanzi, -200,
       kIsoIn + Repeat(k7Hanzi, 37) + "!W" + kIsoBreak + kIsoIn + k7Hanzi + kIsoOut, -1},
      {"ISO folding: opening mark begins the line", DBCODE_EUCJIS,
       Repeat(kHanzi, 36) + open_euc + kHanzi, -200,
       kIsoIn + Repeat(k7Hanzi, 36) + kIsoBreak + kIsoIn + "!V" + k7Hanzi + kIsoOut, -1},
      {"ISO chunk: no breaks at double-byte characters", DBCODE_EUCJIS, line, 300,
       kIsoIn + Repeat(k7Hanzi, 50) + kIsoOut, -1},
      {"HZ soft break between CR and LF", DBCODE_GB, Repeat("a", 73) + "\r\nb", 200,
       Repeat("a", 73) + "\r~\r\n\nb", -1},
      {"HZ soft break after a space", DBCODE_GB, Repeat("a", 73) + " b", -200,
       Repeat("a", 73) + " ~\r\nb", -1},
      {"ISO folding: CR LF after a small byte past 72", DBCODE_EUCJIS, Repeat("a", 80) + " b", -200,
       Repeat("a", 80) + " \r\nb", -1},
      {"ISO chunk: no CR LF", DBCODE_EUCJIS, Repeat("a", 80) + " b", 200, Repeat("a", 80) + " b", -1},
  });
}

TEST_F(Encoder, ChunkModeEnds) {
  const Bytes lines = Repeat("abcdefghi\n", 30);
  RunCases({
      {"first LF after four fifths", DBCODE_GB, lines, 200, Repeat("abcdefghi\n", 17), 170},
      {"first LF after four fifths, ISO", DBCODE_EUCJIS, lines, 200, Repeat("abcdefghi\n", 17), 170},
      {"folding mode goes on to size - 10", DBCODE_GB, lines, -200, Repeat("abcdefghi\n", 19), 190},
      {"first small byte after size - 100, ISO", DBCODE_EUCJIS, Repeat("abcd,", 40), 200,
       Repeat("abcd,", 21), 105},
      {"size - 10 without a convenient place", DBCODE_GB, Repeat("a", 300), 200, Repeat("a", 190), 190},
  });
}

// A step that writes a shift-in, a break before the character, the
// shift-in again and the character would pass the buffer with the closing
// shift-out and the zero (by up to 3 bytes in HZ, 6 in ISO-2022); such a
// character is left for the next call.
TEST_F(Encoder, BreakBeforeTheCharacterKeepsWithinTheBuffer) {
  struct Form {
    int coding;
    Bytes open, in, out, brk;
    int need;  // bytes of the whole step with the closing shift-out and the zero
  };
  const Form forms[] = {
      {DBCODE_GB, Of({0xA1, 0xBE}), kHzIn, kHzOut, kHzBreak, 14},
      {DBCODE_EUCJIS, Of({0xA1, 0xD6}), kIsoIn, kIsoOut, kIsoBreak, 17},
  };
  const Bytes letters = Repeat("a", 71);
  for (const Form &f : forms) {
    SetDBCoding(f.coding);
    // HZ breaks at double-byte characters in both modes, ISO-2022 only
    // when folding.
    for (int mode : {1, -1}) {
      if (mode == 1 && f.coding != DBCODE_GB) continue;
      for (int size = 82; size <= 71 + f.need + 2; ++size) {
        SCOPED_TRACE(testing::Message() << "coding " << f.coding << " size " << size * mode);
        Result r = EncodeOnce(f.coding, letters + f.open, size * mode);
        if (71 + f.need <= size) {
          EXPECT_EQ(Hex(r.out), Hex(letters + f.in + f.brk + f.in + Bytes(1, f.open[0] & 0x7F) +
                                    Bytes(1, f.open[1] & 0x7F) + f.out));
          EXPECT_EQ(r.consumed, 73);
        } else {
          EXPECT_EQ(Hex(r.out), Hex(letters));
          EXPECT_EQ(r.consumed, 71);
        }
      }
    }
  }
}

TEST_F(Encoder, HalfWidthKatakanaBecomeTheirNfkcForms) {
  SetDBCoding(DBCODE_EUCJIS);
  for (const ByteCase &c : kHalfKanaCases) {
    Bytes sjis = c.input.bytes();
    SetDBCoding(DBCODE_SHIFTJIS);
    Bytes iso = EncodeOnce(DBCODE_SHIFTJIS, sjis, 200).out;
    SetDBCoding(DBCODE_EUCJIS);
    ExactBuffer<> buf = Terminated(iso);
    int n = Conv_JIS7Bit_To_Internal_Str(buf.data(), buf.data(), static_cast<int>(iso.size()));
    EXPECT_EQ(Hex(Bytes(buf.chars(), static_cast<std::size_t>(n))), Hex(c.expected.bytes()))
        << Hex(sjis);
  }
}

// ---- Round trips ---------------------------------------------------------

Bytes RandomText(std::mt19937 &rng, int chars, int lead_lo, int lead_hi, const Bytes &singles) {
  Bytes s;
  std::uniform_int_distribution<int> lead(lead_lo, lead_hi), trail(0xA1, 0xFE), pick(0, 99);
  std::uniform_int_distribution<std::size_t> single(0, singles.size() - 1);
  for (int i = 0; i < chars; ++i) {
    if (pick(rng) < 55) {
      s += static_cast<char>(lead(rng));
      s += static_cast<char>(trail(rng));
    } else {
      s += singles[single(rng)];
    }
  }
  return s;
}

const int kSizes[] = {11, 12, 13, 14, 17, 20, 50, 81, 84, 88, 99, 100, 101, 150, 200, 256, 1000, 4096};

Bytes DecodeHz(const Bytes &hz) {
  ExactBuffer<> buf = Terminated(hz);
  int n = Conv_HZ_To_Internal_Str(buf.data(), buf.data(), static_cast<int>(hz.size()));
  return Bytes(buf.chars(), static_cast<std::size_t>(n));
}

Bytes DecodeIso(const Bytes &iso) {
  ExactBuffer<> buf = Terminated(iso);
  int n = Conv_JIS7Bit_To_Internal_Str(buf.data(), buf.data(), static_cast<int>(iso.size()));
  return Bytes(buf.chars(), static_cast<std::size_t>(n));
}

Bytes WithoutCrLf(Bytes s) {
  for (std::size_t at; (at = s.find("\r\n")) != Bytes::npos;) s.erase(at, 2);
  return s;
}

// Random text through the encoder in every mode and buffer size, and back
// through the decoder of its form.
TEST_F(Encoder, RandomTextThroughTheFormAndBack) {
  struct Form {
    const char *name;
    int coding;
    unsigned seed;
    int last_lead;
    Bytes singles;
    Bytes (*decode)(const Bytes &);
    // The decoder keeps the CR LF of the folded lines (ISO-2022), which the
    // comparison then leaves out; HZ's soft breaks are removed by its decoder.
    bool keeps_line_breaks;
  };
  const Form forms[] = {
      // Punctuation, controls, CR and LF, tildes and braces among the
      // letters; GB 2312 leads 0xA1..0xF7 (all of them are marks or hanzi).
      {"GB through HZ", DBCODE_GB, 1843, 0xF7, Bytes("ab ,.-~~{}\r\n\n\t!(0") + Bytes(1, '\x01'),
       DecodeHz, false},
      // No CR in the source, so that every CR LF after decoding is one the
      // encoder inserted; no ESC or shift-out.
      {"EUC-JP through ISO-2022", DBCODE_EUCJIS, 1468, 0xF4, "ab ,.-~{}\n\n\t!(0()", DecodeIso, true},
  };
  for (const Form &f : forms) {
    std::mt19937 rng(f.seed);
    for (int round = 0; round < 12; ++round) {
      SetDBCoding(f.coding);
      Bytes source = RandomText(rng, 300 + round * 150, 0xA1, f.last_lead, f.singles);
      for (int size : kSizes) {
        for (bool folding : {false, true}) {
          SCOPED_TRACE(testing::Message() << f.name << ": round " << round << " size " << size
                                          << " folding " << folding);
          Bytes encoded = EncodeAll(f.coding, source, size, folding);
          for (unsigned char c : encoded) ASSERT_LT(c, 0x80);
          Bytes back = f.decode(encoded);
          if (f.keeps_line_breaks) {
            if (!folding) {
              ASSERT_EQ(back.find('\r'), Bytes::npos);
            }
            back = WithoutCrLf(back);
          }
          ASSERT_EQ(Hex(back), Hex(source));
        }
      }
    }
  }
}

TEST_F(Encoder, RandomShiftJisThroughIso2022AndBack) {
  std::mt19937 rng(932);
  const Bytes singles = "ab ,.\n!";
  for (int round = 0; round < 6; ++round) {
    // Random JIS X 0208 in EUC form, made Shift-JIS by the library's own
    // transform; decoded with Shift-JIS current.
    Bytes euc = RandomText(rng, 400, 0xA1, 0xF4, singles);
    ExactBuffer<> sj = Terminated(euc);
    Conv_EUC_To_ShiftJIS_Str(sj.data(), sj.data() + euc.size());
    Bytes source(sj.chars(), euc.size());
    for (int size : {11, 50, 100, 200, 1000}) {
      SetDBCoding(DBCODE_SHIFTJIS);
      Bytes iso = EncodeAll(DBCODE_SHIFTJIS, source, size, false);
      ASSERT_EQ(Hex(DecodeIso(iso)), Hex(source)) << "size " << size;
    }
  }
}

}  // namespace
