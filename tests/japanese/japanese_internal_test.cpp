// Internal routines of the Japanese conversions, and the growing kana
// conversion against a plain model of its byte moves.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "japanese/japanese.h"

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

}  // namespace
