// Internal routines of the Japanese conversions, and the growing kana
// conversion against a plain model of its byte moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "exact_buffer.h"
#include "japanese/japanese.h"
#include "string_reference.h"

using namespace qz;

namespace {

TEST(HalfKanaChar, ResultsAndFolds) {
  struct Case {
    int kana, next, result, lead, trail;
  };
  const Case cases[] = {
      {0xA0, 0xDE, -1, 0xA0, 0xDE},  // not a half-width kana: untouched
      {0xE0, 0x41, -1, 0xE0, 0x41},
      {0xB1, 0x41, 1, 0xA5, 0xA2},   // ア
      {0xB6, 0xDE, 0, 0xA5, 0xAC},   // ガ
      {0xC4, 0xDE, 0, 0xA5, 0xC9},   // ド
      {0xC5, 0xDE, 1, 0xA5, 0xCA},   // ナ takes no mark
      {0xCA, 0xDE, 0, 0xA5, 0xD0},   // バ
      {0xCE, 0xDF, 0, 0xA5, 0xDD},   // ポ
      {0xC4, 0xDF, 1, 0xA5, 0xC8},   // ト takes no semi-voiced mark
      {0xB3, 0xDE, 0, 0xA5, 0xF4},   // ヴ
      {0xB3, 0xDF, 1, 0xA5, 0xA6},
      {0xDE, 0xDE, 1, 0xA1, 0xAB},   // a lone mark
      {0xDF, 0x00, 1, 0xA1, 0xAC},
  };
  for (const auto &c : cases) {
    int k = c.kana, n = c.next;
    EXPECT_EQ(Conv_HalfKana_To_EUC_Char(&k, &n), c.result) << std::hex << c.kana;
    EXPECT_EQ(k, c.lead) << std::hex << c.kana;
    EXPECT_EQ(n, c.trail) << std::hex << c.kana;
  }
}

TEST(HalfKanaChar, EveryMarkedKanaIsTheNextCode) {
  // Folding adds one (voiced) or two (semi-voiced) to the EUC trail of the
  // plain kana, ウ excepted.
  for (int k = 0xA1; k <= 0xDF; ++k) {
    int plain_k = k, plain_n = 0x41;
    ASSERT_EQ(Conv_HalfKana_To_EUC_Char(&plain_k, &plain_n), 1);
    for (int mark : {0xDE, 0xDF}) {
      int mk = k, mn = mark;
      if (Conv_HalfKana_To_EUC_Char(&mk, &mn) != 0) continue;
      EXPECT_EQ(mk, 0xA5);
      const int expected = k == 0xB3 ? 0xF4 : plain_n + (mark == 0xDE ? 1 : 2);
      EXPECT_EQ(mn, expected) << std::hex << k;
    }
  }
}

TEST(Base64Index, Alphabet) {
  const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  for (int i = 0; i < 65; ++i) EXPECT_EQ(Base64Index(alphabet[i]), i);
  EXPECT_EQ(Base64Index('\0'), 65);
  for (int c = 1; c < 256; ++c) {
    if (std::strchr(alphabet, c) == nullptr) {
      EXPECT_EQ(Base64Index(static_cast<char>(c)), 0) << c;
    }
  }
}

// The growing conversion exactly as its rules read: each unfolded kana
// moves the rest of the text right by one byte, or, without room, pushes
// the last byte onto the end position; a unit never takes a terminating
// zero at the end position.
int ModelStr2(unsigned char *start, unsigned char *end, unsigned char *limit) {
  if (end <= start) return static_cast<int>(end - start);
  unsigned char *p = start, *e = end;
  auto lone = [&](unsigned char *q) { return q + 1 == e && *e == 0; };
  while (p < e) {
    const int b = *p;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
      if (lone(p)) break;
      int l = p[0], t = p[1];
      Conv_ShiftJIS_To_EUC_Char(&l, &t);
      p[0] = static_cast<unsigned char>(l);
      p[1] = static_cast<unsigned char>(t);
      p += 2;
    } else if (b >= 0xF0) {
      p[0] = '?';
      if (lone(p)) break;
      p[1] = '?';
      p += 2;
    } else if (b >= 0xA1 && b <= 0xDF) {
      int k = b, n = p[1];
      if (Conv_HalfKana_To_EUC_Char(&k, &n) == 1) {
        if (limit > e) {
          for (unsigned char *q = e; q > p; --q) q[1] = q[0];
          ++e;
        } else {
          if (lone(p)) break;
          for (unsigned char *q = e - 1; q > p; --q) q[1] = q[0];
        }
      }
      p[0] = static_cast<unsigned char>(k);
      p[1] = static_cast<unsigned char>(n);
      p += 2;
    } else {
      ++p;
    }
  }
  return static_cast<int>(e - start);
}

TEST(ShiftJisStr2, MatchesTheModelOnRandomTexts) {
  std::mt19937 rng(20240501);
  const unsigned char pool[] = {0x41, 0x00, 0x82, 0xA0, 0x9F, 0xE0, 0xEF, 0xF0, 0xFF, 0x80,
                                0xA0, 0xB1, 0xB3, 0xB6, 0xCA, 0xCE, 0xDC, 0xDE, 0xDF, 0xA5};
  for (int iter = 0; iter < 20000; ++iter) {
    const std::size_t n = rng() % 24;
    const std::size_t room = rng() % 30;
    const std::size_t size = n + 1 + room;
    std::vector<unsigned char> text(size);
    for (auto &c : text) c = (rng() % 3 == 0) ? static_cast<unsigned char>(rng()) : pool[rng() % sizeof pool];
    if (rng() % 2) text[n] = 0;
    std::vector<unsigned char> a = text, b = text;
    const int ra = Conv_ShiftJIS_To_EUC_Str2(a.data(), a.data() + n, a.data() + n + room);
    const int rb = ModelStr2(b.data(), b.data() + n, b.data() + n + room);
    ASSERT_EQ(ra, rb) << "iteration " << iter;
    ASSERT_EQ(a, b) << "iteration " << iter;
  }
}

// ---- The loops of the Shift-JIS <-> EUC string conversions ----------------

constexpr StrLoop kStrLoops[] = {StrLoop::kBytes, StrLoop::kSse2, StrLoop::kAvx2};

const char *LoopName(StrLoop loop) {
  return loop == StrLoop::kBytes ? "bytes" : loop == StrLoop::kSse2 ? "sse2" : "avx2";
}

bool ConvertUsing(StrLoop loop, bool to_euc, unsigned char *start, unsigned char *end) {
  return to_euc ? ShiftJisToEucStrUsing(loop, start, end) : EucToShiftJisStrUsing(loop, start, end);
}

// Converts text[0, n) (text[n] standing at the end position) through loop,
// placed `offset` bytes into an exact buffer, and compares with the
// reference. Returns false when the loop is missing here.
bool CheckLoop(StrLoop loop, bool to_euc, const std::vector<unsigned char> &text, std::size_t n,
               std::size_t offset, const char *what) {
  ExactBuffer<> b(offset + n + 1);
  std::memcpy(b.data() + offset, text.data(), n + 1);
  unsigned char *start = b.data() + offset;
  if (!ConvertUsing(loop, to_euc, start, start + n)) return false;
  std::vector<unsigned char> expected(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n) + 1);
  ReferenceStringConversion(expected, n, to_euc);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), start))
      << what << (to_euc ? ", Shift-JIS to EUC" : ", EUC to Shift-JIS") << ", loop " << LoopName(loop)
      << ", length " << n << ", offset " << offset;
  return true;
}

// Random text of one of several mixes: any bytes; text of the source
// coding with ASCII words, single high bytes (EUC 0x8E kana and 0x80..0xA0;
// Shift-JIS half-width kana, 0x80, 0xA0, 0xF0..0xFF); long runs of pair
// bytes with rare breaks, so that runs of odd and even length cross the
// 64-byte blocks.
std::vector<unsigned char> MixedText(std::mt19937 &rng, std::size_t n, int mix, bool sjis) {
  std::vector<unsigned char> t;
  auto lead = [&](unsigned r) {
    if (!sjis) return static_cast<unsigned char>(0xA1 + r % 94);
    return static_cast<unsigned char>(r % 2 ? 0x81 + r / 2 % 31 : 0xE0 + r / 2 % 16);
  };
  while (t.size() < n + 1) {
    const auto r = static_cast<unsigned>(rng());
    switch (mix) {
      case 0:
        t.push_back(static_cast<unsigned char>(r));
        break;
      case 1:
        if (r % 8 < 3) {
          t.push_back(lead(r / 8));
          t.push_back(sjis ? static_cast<unsigned char>(0x40 + r / 2048 % 0xBD)
                           : static_cast<unsigned char>(0xA1 + r / 2048 % 94));
        } else if (r % 8 < 6) {
          t.push_back(static_cast<unsigned char>(0x20 + r / 8 % 0x5F));
        } else if (r % 8 == 6) {
          if (!sjis) t.push_back(0x8E);
          t.push_back(static_cast<unsigned char>(0xA1 + r / 8 % 63));
        } else {
          static const unsigned char sjis_singles[] = {0x80, 0xA0, 0xF0, 0xFC, 0xFF, 0xDF};
          t.push_back(sjis ? sjis_singles[r / 8 % 6] : static_cast<unsigned char>(0x80 + r / 8 % 0x21));
        }
        break;
      default:
        t.push_back(r % 29 == 0 ? static_cast<unsigned char>(r / 29 % 0x81) : lead(r / 29));
        break;
    }
  }
  t.resize(n + 1);
  return t;
}

TEST(StrLoops, AgreeWithTheCharacterRoutinesAtEveryLength) {
  std::mt19937 rng(6);
  for (bool to_euc : {false, true})
    for (std::size_t n = 0; n <= 300; ++n)
      for (int rep = 0; rep < 24; ++rep) {
        auto text = MixedText(rng, n, rep % 3, to_euc);
        if (rep % 2 == 0) text[n] = 0;  // the caller's terminator at the end position
        const std::size_t offset = rng() % 64;
        for (StrLoop loop : kStrLoops) CheckLoop(loop, to_euc, text, n, offset, "mixed text");
        if (HasFailure()) return;
      }
}

TEST(StrLoops, ByteLoopEverywhereVectorsOnX86) {
  // 50 times あ (EUC A4 A2, Shift-JIS 82 A0), long enough for the blocks.
  std::vector<unsigned char> euc, sjis;
  for (int i = 0; i < 50; ++i) {
    euc.insert(euc.end(), {0xA4, 0xA2});
    sjis.insert(sjis.end(), {0x82, 0xA0});
  }
  euc.push_back(0);
  sjis.push_back(0);
  auto converts = [&](StrLoop loop, bool to_euc) {
    auto t = to_euc ? sjis : euc;
    const bool present = ConvertUsing(loop, to_euc, t.data(), t.data() + 100);
    EXPECT_EQ(t, present != to_euc ? sjis : euc) << LoopName(loop);
    return present;
  };
  EXPECT_TRUE(converts(StrLoop::kBytes, false));
  EXPECT_TRUE(converts(StrLoop::kBytes, true));
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_TRUE(converts(StrLoop::kSse2, false));
#else
  EXPECT_FALSE(converts(StrLoop::kSse2, false));
#endif
  EXPECT_FALSE(converts(StrLoop::kSse2, true));
  // Present when the CPU has it.
  converts(StrLoop::kAvx2, false);
  converts(StrLoop::kAvx2, true);
}

TEST(StrLoops, PairsBeginningAtEveryPositionOfABlock) {
  // A run of pair bytes of every length from 1 to 130 behind a prefix of
  // 0..64 ASCII bytes, so that pairs straddle each block boundary, and the
  // run ends at the end position or before other bytes.
  for (bool to_euc : {false, true})
    for (std::size_t prefix = 0; prefix <= 64; ++prefix)
      for (std::size_t run = 1; run <= 130; ++run)
        for (int tail = 0; tail < 3; ++tail) {
          std::vector<unsigned char> text(prefix, 'a');
          for (std::size_t i = 0; i < run; ++i) {
            const std::size_t k = i * 7 + run;
            text.push_back(static_cast<unsigned char>(to_euc ? (k % 3 ? 0x81 + k % 31 : 0xE0 + k % 32)
                                                             : 0xA1 + k % 95));
          }
          if (tail == 1) text.push_back('b');
          if (tail == 2) text.insert(text.end(), {0x8E, 0x41, 0xB0});
          const std::size_t n = text.size();
          text.push_back(tail == 0 ? 0 : 0xA2);
          for (StrLoop loop : kStrLoops) CheckLoop(loop, to_euc, text, n, prefix % 7, "runs");
          if (HasFailure()) return;
        }
}

TEST(StrLoops, EveryLeadWithEverySecondByte) {
  // Every first byte of the pair class with all 256 second bytes, in both
  // phases relative to the blocks.
  for (bool to_euc : {false, true})
    for (int phase = 0; phase < 2; ++phase) {
      std::vector<unsigned char> text(static_cast<std::size_t>(phase), 'x');
      for (int lead = 0x81; lead <= 0xFF; ++lead) {
        if (to_euc ? lead > 0x9F && lead < 0xE0 : lead < 0xA1) continue;
        for (int trail = 0; trail < 256; ++trail) {
          text.push_back(static_cast<unsigned char>(lead));
          text.push_back(static_cast<unsigned char>(trail));
        }
      }
      const std::size_t n = text.size();
      text.push_back(0);
      for (StrLoop loop : kStrLoops) CheckLoop(loop, to_euc, text, n, 0, "all pairs");
    }
}

TEST(StrLoops, TheFastestLoopIsTheExportedOne) {
  std::mt19937 rng(7);
  for (bool to_euc : {false, true})
    for (int rep = 0; rep < 200; ++rep) {
      const std::size_t n = rng() % 2000;
      auto text = MixedText(rng, n, rep % 3, to_euc);
      auto a = text, b = text;
      if (to_euc)
        Conv_ShiftJIS_To_EUC_Str(a.data(), a.data() + n);
      else
        Conv_EUC_To_ShiftJIS_Str(a.data(), a.data() + n);
      ReferenceStringConversion(b, n, to_euc);
      ASSERT_EQ(a, b) << "length " << n;
    }
}

}  // namespace
