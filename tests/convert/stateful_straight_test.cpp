// The straight paths of ISO-2022-JP and HZ to UTF-8 and UTF-16LE (whole
// runs at once, plain text in vectors) against their decoders alone: the
// same text through UTF-16BE, which has no straight path, gives the same
// characters and the same issues. Over real text and random bytes made of
// the codings' shifts, escapes and line ends, behind every length of
// ASCII prefix up to 40 bytes (so that runs fall everywhere in a vector),
// in one call and in chunks into small output rooms, with each policy;
// and runs of every length about the vectors' seams, with a pair that
// stops them at their ends and amid them, through every small output room.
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
     "F|K\\8l$+$J!\"!!%3t\".-&A!_!",
     {"ab\x1b$BF|\x1b(JF|\x1b(Bcd", "\x1b$BF|\x1b$@K\\\x1b(B", "\x1b$BF|\nK\\\x1b(B", "\x1b$BF|\x1b(I6\x1b(B",
      "\x1b$B-!F|\x1b(B", "\x1b$BF|\x1b(B\x1b(J\\~\x1b(B", "\x1b$BF|\xA4\xA2\x1b(B", "\x1b$(BF|\x1b(B\x1b$BF"}},
    {"HZ", "hz", {"~{", "~}", "~~", "~\n", "~\r\n", "~", "\n", "{", "}"}, "VPND9z<R!!!#0!0\"\"!&A!A0~",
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

struct RunShape {
  const char *name, *open, *close, *pair;
  // What a run may hold that a straight path must stop at or go over one
  // pair at a time: a two-byte UTF-8 character, a pair without one, a lead
  // outside the set's rows or a shift byte, a line end, a byte from 0x80.
  std::vector<std::string> odd;
};
const RunShape kShapes[] = {
    {"ISO-2022-JP", "\x1b$B", "\x1b(B", "F|", {"&A", "\"/", "-!", "\x1b(J", "\n", "\xA4\xA2"}},
    {"HZ", "~{", "~}", "VP", {"&A", "\x22\x21", "~~", "~\n", "\n", "\xD6\xD0"}},
};

// The text of a run of `pairs` pairs behind `prefix` bytes of ASCII, with
// odd (when not empty) in place of the pair at `at`, then a short run.
std::string RunText(const RunShape &r, std::size_t prefix, std::size_t pairs, const std::string &odd,
                    std::size_t at) {
  std::string run;
  for (std::size_t k = 0; k < pairs; ++k) run += !odd.empty() && k == at ? odd : std::string(r.pair);
  return std::string(prefix, '.') + r.open + run + r.close + "ab" + r.open + r.pair + r.close + "\n";
}

void ExpectSameAsDecoder(const char *coding, const std::string &text, std::size_t room) {
  const qztest::Run be = qztest::Convert(coding, "UTF-16BE", text);
  const qztest::Run le = qztest::Convert(coding, "UTF-16LE", text, QZ_POLICY_REPLACE, 0, 0, room);
  ASSERT_EQ(le.out, Swapped(be.out)) << "UTF-16LE, room " << room;
  ExpectSameIssues(le, be);
  const qztest::Run utf8 = qztest::Convert(coding, "UTF-8", text, QZ_POLICY_REPLACE, 0, 0, room);
  ASSERT_EQ(utf8.out, qztest::Convert("UTF-16BE", "UTF-8", be.out).out) << "UTF-8, room " << room;
  ExpectSameIssues(utf8, be);
}

TEST(StatefulStraightPaths, RunsAtTheSeamsInEveryRoom) {
  for (const RunShape &r : kShapes) {
    for (std::size_t pairs : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40}) {
      for (std::size_t prefix = 0; prefix <= 33; ++prefix) {
        std::vector<std::pair<std::string, std::size_t>> odds = {{"", 0}};
        for (const std::string &odd : r.odd)
          for (std::size_t at : {std::size_t{0}, pairs / 2, pairs - 1}) odds.emplace_back(odd, at);
        for (const auto &[odd, at] : odds) {
          const std::string text = RunText(r, prefix, pairs, odd, at);
          SCOPED_TRACE(std::string(r.name) + ": " + std::to_string(pairs) + " pairs behind " +
                       std::to_string(prefix) + ", odd " + std::to_string(odd.size()) + " bytes at " +
                       std::to_string(at));
          ExpectSameAsDecoder(r.name, text, 4096);
          if (prefix % 16 != 1 || pairs % 8 > 1) continue;
          for (std::size_t room = 1; room <= 3 * text.size() + 4; room += room < 40 ? 1 : 5)
            ExpectSameAsDecoder(r.name, text, room);
        }
      }
    }
  }
}

}  // namespace
