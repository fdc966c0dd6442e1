// The straight paths of ISO-2022-JP and HZ to UTF-8 and UTF-16LE (whole
// runs at once, plain text in vectors) against their decoders alone: the
// same text through UTF-16BE, which has no straight path, gives the same
// characters and the same issues. Over real text and random bytes made of
// the codings' shifts, escapes and line ends, behind every length of
// ASCII prefix up to 40 bytes (so that runs fall everywhere in a vector),
// in one call and in chunks into small output rooms, with each policy.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert_support.h"
#include "file_bytes.h"
#include "qzconv.h"

namespace {

std::string Swapped(const std::string &utf16) {
  std::string out = utf16;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
  return out;
}

// Random text of the coding's pieces: shifts and escapes (whole or cut),
// runs of pairs, ASCII, and now and then any byte.
std::string RandomText(std::mt19937 &rng, std::size_t n, const std::vector<std::string> &shifts,
                       const std::string &pairs) {
  std::string s;
  while (s.size() < n) {
    const unsigned r = rng() % 16;
    if (r < 4) {
      s += shifts[rng() % shifts.size()];
    } else if (r < 11) {
      for (auto k = rng() % 12; k > 0; --k) s += pairs.substr(2 * (rng() % (pairs.size() / 2)), 2);
    } else if (r < 15) {
      for (auto k = rng() % 12; k > 0; --k) s += static_cast<char>(0x21 + rng() % 0x5E);
    } else {
      s += static_cast<char>(rng() % 0x100);
    }
  }
  return s;
}

struct Coding {
  const char *name, *text;
  std::vector<std::string> shifts;
  const char *pairs;
  std::vector<std::string> edges;  // what a straight path must leave to the decoder, and its neighbours
};
const Coding kCodings[] = {
    {"ISO-2022-JP", "iso2022jp",
     {"\x1b$B", "\x1b(B", "\x1b$@", "\x1b$(B", "\x1b(J", "\x1b(I", "\x1b$", "\x1b(", "\x1b", "\n", "\r\n"},
     "F|K\\8l$+$J!\"!!%3t\".-!",
     {"ab\x1b$BF|\x1b(JF|\x1b(Bcd", "\x1b$BF|\x1b$@K\\\x1b(B", "\x1b$BF|\nK\\\x1b(B", "\x1b$BF|\x1b(I6\x1b(B",
      "\x1b$B-!F|\x1b(B", "\x1b$BF|\x1b(B\x1b(J\\~\x1b(B", "\x1b$BF|\xA4\xA2\x1b(B", "\x1b$(BF|\x1b(B\x1b$BF"}},
    {"HZ", "hz", {"~{", "~}", "~~", "~\n", "~\r\n", "~", "\n", "{", "}"}, "VPND9z<R!!!#0!0\"\"!",
     {"~{VP~}~\r\nab", "~{VP\nND~}", "~{VP~xND~}", "~{V~}", "a~~b~{VP~}~~", "~{VP\x22\x21~}", "~{VP\xD6\xD0~}",
      "~{VP~}~\n~{ND"}},
};

void ExpectSameIssues(const qztest::Run &a, const qztest::Run &b) {
  ASSERT_EQ(a.issues.size(), b.issues.size());
  for (std::size_t i = 0; i < a.issues.size(); ++i) {
    EXPECT_EQ(a.issues[i].offset, b.issues[i].offset) << "issue " << i;
    EXPECT_EQ(a.issues[i].length, b.issues[i].length) << "issue " << i;
    EXPECT_EQ(a.issues[i].kind, b.issues[i].kind) << "issue " << i;
  }
}

TEST(StatefulStraightPaths, AgreeWithTheDecoders) {
  std::mt19937 rng(2022);
  for (const Coding &c : kCodings) {
    const auto real = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + c.text + ".txt");
    ASSERT_GT(real.size(), 4096u) << "no real text for " << c.name;
    std::vector<std::string> texts = {std::string(real.begin(), real.begin() + 24576)};
    for (int k = 0; k < 12; ++k) texts.push_back(RandomText(rng, 4096, c.shifts, c.pairs));
    for (const std::string &edge : c.edges) texts.push_back(edge + "\n" + edge);
    for (std::size_t t = 0; t < texts.size(); ++t) {
      for (std::size_t prefix = 0; prefix <= 40; prefix += t == 0 ? 1 : 3) {
        const std::string text = std::string(prefix, '.') + texts[t];
        SCOPED_TRACE(std::string(c.name) + " text " + std::to_string(t) + " prefix " + std::to_string(prefix));
        for (int policy : {QZ_POLICY_REPLACE, QZ_POLICY_SKIP}) {
          const bool chunked = prefix % 8 == 0;
          const std::size_t chunk = chunked ? 1 + rng() % 200 : 0, room = chunked ? 1 + rng() % 64 : 1 << 16;
          const qztest::Run be = qztest::Convert(c.name, "UTF-16BE", text, policy);
          const qztest::Run le = qztest::Convert(c.name, "UTF-16LE", text, policy, 0, chunk, room);
          ASSERT_EQ(le.result, QZ_OK);
          ASSERT_EQ(le.out, Swapped(be.out)) << "UTF-16LE";
          ExpectSameIssues(le, be);
          const qztest::Run utf8 = qztest::Convert(c.name, "UTF-8", text, policy, 0, chunk, room);
          ASSERT_EQ(utf8.out, qztest::Convert("UTF-16BE", "UTF-8", be.out).out) << "UTF-8";
          ExpectSameIssues(utf8, be);
        }
      }
    }
  }
}

}  // namespace
