// The GB/Big5 walk 64 bytes a turn against what it must equal: the byte
// writer (the same output and the same calls of the pair code, with the
// same history) over long random texts and real text at every alignment;
// GB -> Big5 through the pair index against the walk without it, and
// Big5 -> GB against the character routine, over the real table and real
// text, from many starting points.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "chinese/b2g_writer.h"
#include "chinese/gb_to_big5.h"
#include "byte_writer_reference.h"
#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadText(const char *name) {
  Bytes b;
  const std::string path = std::string(QZ_TEST_TEXT_DIR) + "/" + name;
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  if (b.size() > (24u << 10)) b.resize(24u << 10);
  return b;
}

// Pieces of text: random mixes of ASCII runs, bytes 0x80..0xA0, pairs and
// zeros up to 700 bytes, and pieces of real GB and Big5 text.
std::vector<Bytes> Pieces(std::mt19937 &rng) {
  std::vector<Bytes> pieces;
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = rng() % 700;
    Bytes text(n);
    for (std::size_t i = 0; i < n;) {
      const unsigned kind = rng() % 8;
      const std::size_t run = kind == 0 ? rng() % 80 : kind >= 5 ? rng() % 40 : 1;
      for (std::size_t k = 0; k < run && i < n; ++k, ++i)
        text[i] = kind <= 2   ? static_cast<unsigned char>(0x20 + rng() % 0x60)
                  : kind == 3 ? static_cast<unsigned char>(0x80 + rng() % 0x21)
                  : kind == 4 ? 0
                              : static_cast<unsigned char>(0xA1 + rng() % 0x5F);
    }
    pieces.push_back(text);
  }
  for (const char *name : {"gb.txt", "big5.txt"}) {
    const Bytes real = ReadText(name);
    EXPECT_GT(real.size(), 4096u) << "no real text " << name;
    for (int k = 0; k < 60 && real.size() > 2000; ++k) {
      const std::size_t from = rng() % (real.size() - 2000);
      const std::size_t n = k < 10 ? 2000 : rng() % 600;
      pieces.emplace_back(real.begin() + static_cast<std::ptrdiff_t>(from),
                          real.begin() + static_cast<std::ptrdiff_t>(from + n));
    }
  }
  return pieces;
}

// Copies text at offset align into a buffer with the byte at end (a zero
// or another byte) and what follows.
struct Placed {
  Bytes buffer;
  std::size_t align, n;
  unsigned char *begin() { return buffer.data() + align; }
  unsigned char *end() { return buffer.data() + align + n; }
};
Placed Place(const Bytes &text, std::size_t align, unsigned char at_end) {
  Placed p{Bytes(align + text.size() + 4, 0x55), align, text.size()};
  std::copy(text.begin(), text.end(), p.buffer.begin() + static_cast<std::ptrdiff_t>(align));
  p.buffer[align + text.size()] = at_end;
  return p;
}

TEST(WalkBlocks, MatchTheByteWriter) {
  using Call = std::tuple<std::ptrdiff_t, int, int, int, int>;  // offset, lead, trail, older, newer
  std::mt19937 rng(64);
  int cases = 0;
  for (const Bytes &text : Pieces(rng)) {
    for (std::size_t align = 0; align < 16; align += 1 + rng() % 3) {
      const unsigned char at_end = rng() % 2 ? 0 : static_cast<unsigned char>(0xA1 + rng() % 0x5E);
      Placed walked = Place(text, align, at_end), written = Place(text, align, at_end);
      std::vector<Call> walk_calls, writer_calls;
      auto code_of = [](std::vector<Call> &calls, unsigned char *origin) {
        return [&calls, origin](const unsigned char *p, const unsigned char *, unsigned char b,
                                unsigned char t, unsigned char older, unsigned char newer) {
          calls.emplace_back(p - origin, b, t, older, newer);
          return static_cast<std::uint16_t>((b ^ newer) << 8 | (t ^ older));
        };
      };
      Conv_WalkInPlace(walked.begin(), walked.end(), code_of(walk_calls, walked.begin()));

      qz_test_chinese::WriteByteByByte(written.begin(), written.end(),
                                       code_of(writer_calls, written.begin()));
      ++cases;
      ASSERT_EQ(walked.buffer, written.buffer) << "case " << cases << ", " << text.size() << " bytes";
      ASSERT_EQ(walk_calls, writer_calls) << "case " << cases;
    }
  }
}

class RealTable : public CodingTest {
 protected:
  void SetUp() override {
    CodingTest::SetUp();
    SetDBCoding(DBCODE_GB);
    // The real file, loaded anew (a table another test installed freed).
    Conv_FreeB2GTables();
    Big5ToGBState = TABLE_NOT_TRIED;
    GBToBig5State = TABLE_NOT_TRIED;
    ASSERT_EQ(Conv_LoadB2GTable(DBCODE_BIG5), 0) << "QZB2G.TAB not found";
    ASSERT_EQ(Conv_LoadB2GTable(DBCODE_GB), 0);
  }
  void TearDown() override {
    Conv_FreeB2GTables();
    Big5ToGBState = TABLE_NOT_TRIED;
    GBToBig5State = TABLE_NOT_TRIED;
    Conv_SetPrevNextChar(0, 0, 0, 0);
    CodingTest::TearDown();
  }
};

TEST_F(RealTable, GBToBig5ThroughTheIndexAsWithout) {
  ASSERT_NE(GBToBig5Index, nullptr);
  std::mt19937 rng(65);
  int cases = 0;
  for (const Bytes &text : Pieces(rng)) {
    for (std::size_t align = 0; align < 16; align += 1 + rng() % 4) {
      const unsigned char at_end = rng() % 2 ? 0 : static_cast<unsigned char>(0xA1 + rng() % 0x5E);
      Placed indexed = Place(text, align, at_end), walked = Place(text, align, at_end);
      ASSERT_EQ(Conv_GB_To_Big5_Str(indexed.begin(), indexed.end()), 1);
      auto *index = GBToBig5Index;
      GBToBig5Index = nullptr;  // the walk without the index
      const int r = Conv_GB_To_Big5_Str(walked.begin(), walked.end());
      GBToBig5Index = index;
      ASSERT_EQ(r, 1);
      ++cases;
      ASSERT_EQ(indexed.buffer, walked.buffer) << "case " << cases << ", " << text.size() << " bytes";
    }
  }
}

// A character's code for the byte writer from the rule walk over the
// loaded block (no index).
std::uint16_t RuleWalkCode(const unsigned char *p, const unsigned char *end, unsigned char b, unsigned char t,
                           unsigned char older, unsigned char newer) {
  if (!InG2BMainTable(b, t)) return BIG5_SUBSTITUTE;
  const std::uint16_t v = Load16LE(GBToBig5Block + 2 * G2BMainWord(b, t));
  if (v >= 0x100) return v;
  const unsigned next = end - (p + 2) >= 2 ? static_cast<unsigned>(p[2] << 8 | p[3]) : 0;
  return Conv_ChooseCandidateScan(GBToBig5Block, v, static_cast<unsigned>(older << 8 | newer), next);
}

// The whole conversion against the byte writer with each character's code
// from the rule walk over the block (no index), over real text at every
// alignment: where a tenth of the characters have candidates.
TEST_F(RealTable, GBToBig5AsTheByteWriterWithTheRuleWalk) {
  const Bytes text = ReadText("gb.txt");
  ASSERT_GT(text.size(), 4096u);
  for (std::size_t align = 0; align < 16; ++align) {
    for (const int at_end : {0x00, 0xB0}) {
      for (const std::size_t n : {text.size(), text.size() - 67, std::size_t{200}, std::size_t{68}}) {
        const Bytes piece(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
        Placed converted = Place(piece, align, static_cast<unsigned char>(at_end)),
               expected = Place(piece, align, static_cast<unsigned char>(at_end));
        ASSERT_EQ(Conv_GB_To_Big5_Str(converted.begin(), converted.end()), 1);
        qz_test_chinese::WriteByteByByte(expected.begin(), expected.end(), RuleWalkCode);
        ASSERT_EQ(converted.buffer, expected.buffer) << "align " << align << ", " << n << " bytes";
      }
    }
  }
}

// Text dense in characters with candidates and the neighbours their rules
// name (read from the loaded block as the format lays rules out), with
// ASCII, bytes 0x80..0xA0 and pairs outside the table between them, so
// that rules decide at every place of a block and across its seams.
Bytes RuleDenseText(std::mt19937 &rng, std::size_t n) {
  std::vector<unsigned> with_candidates, neighbours;
  for (int w = 0; w < G2B_MAIN_WORDS; ++w)
    if (Load16LE(GBToBig5Block + 2 * w) < 0x100)
      with_candidates.push_back(static_cast<unsigned>((0xA1 + w / EUC_CELLS) << 8 | (0xA1 + w % EUC_CELLS)));
  const unsigned char *area = GBToBig5Block + G2B_CANDIDATES_AT;
  for (int k = 0; k < 255; ++k) {
    const std::size_t first = Load16LE(GBToBig5Block + G2B_OFFSETS_AT + 2 * k);
    const std::size_t last = Load16LE(GBToBig5Block + G2B_OFFSETS_AT + 2 * k + 2);
    if (first > last || last > G2B_CANDIDATE_BYTES) continue;
    std::size_t i = first;
    while (i < last && area[i] > 0x20) i += 2;  // the candidates
    while (i < last) {
      const unsigned x = area[i++];
      if (x <= 0x04 || x == 0x3D || i == last) continue;
      if (x + 0x3F <= 0xFF) neighbours.push_back((x + 0x3F) << 8 | area[i]);
      ++i;
    }
  }
  EXPECT_GT(with_candidates.size(), 10u);
  EXPECT_GT(neighbours.size(), 10u);
  Bytes text;
  while (text.size() < n) {
    const auto kind = static_cast<unsigned>(rng() % 10);
    if (kind <= 3) {
      const unsigned c = with_candidates[rng() % with_candidates.size()];
      text.push_back(static_cast<unsigned char>(c >> 8));
      text.push_back(static_cast<unsigned char>(c & 0xFF));
    } else if (kind <= 6) {
      const unsigned c = neighbours[rng() % neighbours.size()];
      text.push_back(static_cast<unsigned char>(c >> 8));
      text.push_back(static_cast<unsigned char>(c & 0xFF));
    } else if (kind == 7) {
      for (auto k = static_cast<unsigned>(rng() % 5); k > 0; --k) text.push_back(static_cast<unsigned char>(0x20 + rng() % 0x60));
    } else if (kind == 8) {
      text.push_back(static_cast<unsigned char>(0x80 + rng() % 0x21));
    } else {
      text.push_back(static_cast<unsigned char>(0xA1 + rng() % 0x5F));  // a lead, or a trail out of step
      text.push_back(static_cast<unsigned char>(rng() % 0x100));
    }
  }
  text.resize(n);
  return text;
}

// Every loop of the conversion through the index (one character a turn,
// SSE2 blocks, AVX2 blocks and the short AVX2 path, as far as this CPU
// has them) against the byte writer with each code from the rule walk,
// on every length up to 200 and some longer, each in a buffer of exactly
// its bytes and the one at end: the short calls, what the blocks leave,
// and the block seams.
TEST_F(RealTable, GBToBig5EveryLoopAsTheByteWriterOnEveryLength) {
  ASSERT_NE(GBToBig5Index, nullptr);
  std::mt19937 rng(67);
  const Bytes real = ReadText("gb.txt");
  ASSERT_GT(real.size(), 4096u);
  std::vector<Bytes> texts = {RuleDenseText(rng, 4096), RuleDenseText(rng, 4096)};
  for (int k = 0; k < 6; ++k) {
    const std::size_t from = rng() % (real.size() - 1200);
    texts.emplace_back(real.begin() + static_cast<std::ptrdiff_t>(from),
                       real.begin() + static_cast<std::ptrdiff_t>(from + 1200));
  }
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n : {255u, 256u, 257u, 319u, 320u, 321u, 322u, 323u, 1000u, 1024u, 1025u}) lengths.push_back(n);
  int cases = 0;
  for (const Bytes &text : texts) {
    for (const std::size_t n : lengths) {
      const std::size_t from = rng() % (text.size() - n);
      const unsigned char at_end = rng() % 2 ? 0 : text[(from + n) % text.size()] | 0x80;
      ExactBuffer<> expected(n + 1);
      std::copy(text.begin() + static_cast<std::ptrdiff_t>(from),
                text.begin() + static_cast<std::ptrdiff_t>(from + n), expected.data());
      expected[n] = at_end;
      const Bytes source(expected.data(), expected.data() + n + 1);
      qz_test_chinese::WriteByteByByte(expected.data(), expected.data() + n, RuleWalkCode);
      const Bytes want(expected.data(), expected.data() + n + 1);
      // The byte at end is read only for a lead in the last place: without
      // one the text goes in a buffer of its bytes alone too.
      std::size_t i = 0;
      while (i + 1 < n) i += source[i] >= 0xA1 ? 2 : 1;
      const bool lead_last = i + 1 == n && source[i] >= 0xA1;
      for (int loops = 0; loops <= 2; ++loops) {
        ExactBuffer<> converted(n + 1);
        std::copy(source.begin(), source.end(), converted.data());
        Conv_GBToBig5Indexed(converted.data(), converted.data() + n, GBToBig5Index, loops);
        ++cases;
        ASSERT_EQ(Bytes(converted.data(), converted.data() + n + 1), want)
            << "loops " << loops << ", " << n << " bytes from " << from << ", byte at end " << int{at_end};
        if (lead_last) continue;
        ExactBuffer<> alone(n);
        std::copy(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n), alone.data());
        Conv_GBToBig5Indexed(alone.data(), alone.data() + n, GBToBig5Index, loops);
        ASSERT_EQ(Bytes(alone.data(), alone.data() + n), Bytes(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(n)))
            << "loops " << loops << ", " << n << " bytes alone from " << from;
      }
    }
  }
  EXPECT_GT(cases, 3000);
}

TEST_F(RealTable, Big5ToGBAsTheCharacterRoutine) {
  SetDBCoding(DBCODE_BIG5);
  std::mt19937 rng(66);
  int cases = 0;
  for (const Bytes &text : Pieces(rng)) {
    for (std::size_t align = 0; align < 16; align += 1 + rng() % 4) {
      const unsigned char at_end = rng() % 2 ? 0 : static_cast<unsigned char>(0xA1 + rng() % 0x5E);
      Placed converted = Place(text, align, at_end), expected = Place(text, align, at_end);
      ASSERT_EQ(Conv_Big5_To_GB_Str(converted.begin(), converted.end()), 1);
      unsigned char *p = expected.begin(), *end = expected.end();
      while (p < end) {
        if (*p < 0xA1) {
          ++p;
          continue;
        }
        if (p + 1 == end && *end == 0) break;
        int lead = p[0], trail = p[1];
        Conv_Big5_To_GB_Char(&lead, &trail);
        p[0] = static_cast<unsigned char>(lead);
        p[1] = static_cast<unsigned char>(trail);
        p += 2;
      }
      ++cases;
      ASSERT_EQ(converted.buffer, expected.buffer) << "case " << cases << ", " << text.size() << " bytes";
    }
  }
}

}  // namespace
