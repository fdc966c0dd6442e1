// The mail header decoder on its own, with three small charsets of the
// test's making (the tool gives it the conversion API's), every case also
// fed split at each byte and one byte at a time.
#include "mime_header.h"
#include "plain_charsets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qzdbcs::mime::Conversion;
using qzdbcs::mime::HeaderDecoder;
using qzdbcs::mime::Problem;

struct Decoded {
  std::string text;
  std::vector<Problem> problems;
};

// Decodes input fed in pieces cut at the given offsets.
Decoded Decode(const std::string &input, const std::vector<std::size_t> &cuts = {}) {
  qz_test_mail::PlainCharsets charsets;
  Decoded d;
  HeaderDecoder decoder(charsets, [&](const Problem &p) { d.problems.push_back(p); });
  std::size_t from = 0;
  auto *bytes = reinterpret_cast<const unsigned char *>(input.data());
  for (std::size_t cut : cuts) {
    decoder.Feed(bytes + from, cut - from, d.text);
    from = cut;
  }
  decoder.Feed(bytes + from, input.size() - from, d.text);
  decoder.Finish(d.text);
  EXPECT_EQ(decoder.problems(), d.problems.size());
  return d;
}

struct Case {
  const char *input;
  const char *expected;
  int problems;
};

const Case kCases[] = {
    // Text outside encoded words is kept byte for byte.
    {"Subject: a=b 1+1=2\n", "Subject: a=b 1+1=2\n", 0},
    {"Subject: a=?b\n", "Subject: a=?b\n", 0},
    {"Subject: =?\n", "Subject: =?\n", 0},
    {"x =?utf-8?q?abc\n", "x =?utf-8?q?abc\n", 0},
    {"x =?utf-8?q?a b?= y\n", "x =?utf-8?q?a b?= y\n", 0},
    {"x =?=?us-ascii?q?ok?=\n", "x =?ok\n", 0},
    {"x ==?us-ascii?q?ok?==\n", "x =ok=\n", 0},
    {"x =?us-ascii?q?a?x?= y\n", "x =?us-ascii?q?a?x?= y\n", 0},
    {"8bit \xE4\xB8\xAD =?\xE4?q?x?=\n", "8bit \xE4\xB8\xAD =?\xE4?q?x?=\n", 0},
    {"no line end", "no line end", 0},
    {"", "", 0},

    // B and Q.
    {"Subject: =?ISO-8859-1?Q?Caf=E9_au_lait?=\n", "Subject: Caf\xC3\xA9 au lait\n", 0},
    {"Subject: =?utf-8?b?5pel5pys6Kqe?=\n", "Subject: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n", 0},
    {"S: =?us-ascii?B?YQ?= =?us-ascii?B?YWI?= =?us-ascii?B?YWJj?=\n", "S: aababc\n", 0},
    {"S: =?us-ascii?B?YQ==?=|=?us-ascii?B?YWI=?=\n", "S: a|ab\n", 0},
    {"S: =?us-ascii?q?" "?=.\n", "S: .\n", 0},  // empty text
    {"S: =?us-ascii?q?a=3F=3d_?=.\n", "S: a?= .\n", 0},
    {"S: =?US-ASCII*en?Q?hi?=\n", "S: hi\n", 0},
    {"S: pre=?us-ascii?q?mid?=post\n", "S: premidpost\n", 0},

    // White space between adjacent encoded words goes; other white space stays.
    {"S: =?us-ascii?q?a?= =?us-ascii?q?b?=\n", "S: ab\n", 0},
    {"S: =?us-ascii?q?a?= \t =?iso-8859-1?q?b?=\n", "S: ab\n", 0},
    {"S: =?us-ascii?q?a?= b =?us-ascii?q?c?=\n", "S: a b c\n", 0},
    {"S: =?us-ascii?q?a?=  \n", "S: a  \n", 0},
    {"S: =?us-ascii?q?a?= =?bogus?q?b?=\n", "S: a =?bogus?q?b?=\n", 1},

    // Folded lines are unfolded, and a fold between words is white space.
    {"Subject: one\r\n two\r\n\tthree\r\nTo: x\r\n", "Subject: one two\tthree\r\nTo: x\r\n", 0},
    {"S: =?utf-8?q?a?=\n =?utf-8?q?b?=\n", "S: ab\n", 0},
    {"S: =?utf-8?q?a?=\r\n =?utf-8?q?b?=\r\nT: c\r\n", "S: ab\r\nT: c\r\n", 0},
    {"S: x\n", "S: x\n", 0},
    {"S: a\rb\n", "S: a\rb\n", 0},
    {"S: x\r", "S: x\r", 0},

    // The header section ends at an empty line; the body stays as it is,
    // up to the next message of an mbox file.
    {"S: =?us-ascii?q?a?=\n\nbody =?us-ascii?q?a?=\n fold\n",
     "S: a\n\nbody =?us-ascii?q?a?=\n fold\n", 0},
    {"S: a\r\n\r\nbody\r\n more\r\n", "S: a\r\n\r\nbody\r\n more\r\n", 0},
    {"From a\nS: =?us-ascii?q?1?=\n\nFrom b is body\nFrom c\n\nFrom d\nS: =?us-ascii?q?2?=\n x\n",
     "From a\nS: 1\n\nFrom b is body\nFrom c\n\nFrom d\nS: 2 x\n", 0},
    {"S: a\n\nFrom: b\n\nFro\nS: =?us-ascii?q?c?=\n", "S: a\n\nFrom: b\n\nFro\nS: =?us-ascii?q?c?=\n", 0},

    // Words left as they stand, and reported.
    {"S: =?x-unknown?q?a?=\n", "S: =?x-unknown?q?a?=\n", 1},
    {"S: =?us-ascii?x?a?=\n", "S: =?us-ascii?x?a?=\n", 1},
    {"S: =?us-ascii?q?a=4?=\n", "S: =?us-ascii?q?a=4?=\n", 1},
    {"S: =?us-ascii?q?a=G1?=\n", "S: =?us-ascii?q?a=G1?=\n", 1},
    {"S: =?us-ascii?b?Y?=\n", "S: =?us-ascii?b?Y?=\n", 1},
    {"S: =?us-ascii?b?Y=Jj?=\n", "S: =?us-ascii?b?Y=Jj?=\n", 1},
    {"S: =?us-ascii?b?Y*Jj?=\n", "S: =?us-ascii?b?Y*Jj?=\n", 1},
    {"S: =?us-ascii?q?=E9?=\n", "S: =?us-ascii?q?=E9?=\n", 1},
    {"S: =?x-lacking?q?a?=\n", "S: =?x-lacking?q?a?=\n", 1},
    {"S: =?utf-8?q?=FF?= =?utf-8?q?b?=\n", "S: =?utf-8?q?=FF?= b\n", 1},

    // A character cut between adjacent words of one charset is joined.
    {"S: =?utf-8?q?=E6=97?= =?UTF-8?q?=A5x?=\n", "S: \xE6\x97\xA5x\n", 0},
    {"S: =?utf-8?q?=E6?=\n =?utf-8?q?=97?= =?utf-8?q?=A5?=\n", "S: \xE6\x97\xA5\n", 0},
    {"S: =?utf-8?q?a?= =?utf-8?q?=E6?= =?utf-8?q?=97=A5?=\n", "S: a\xE6\x97\xA5\n", 0},
    {"S: =?utf-8?q?a?= =?utf-8?q?=E6?= tail\n", "S: a =?utf-8?q?=E6?= tail\n", 1},
    {"S: =?utf-8?q?=E6?= =?iso-8859-1?q?=E9?=\n", "S: =?utf-8?q?=E6?= \xC3\xA9\n", 1},
    {"S: =?utf-8?q?=E6?=\n", "S: =?utf-8?q?=E6?=\n", 1},
    {"S: =?utf-8?q?=E6?=", "S: =?utf-8?q?=E6?=", 1},
};

TEST(HeaderDecoder, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.input);
    Decoded whole = Decode(c.input);
    EXPECT_EQ(whole.text, c.expected);
    EXPECT_EQ(static_cast<int>(whole.problems.size()), c.problems);
  }
}

TEST(HeaderDecoder, SameResultWhereverTheInputIsCut) {
  for (const Case &c : kCases) {
    const std::string input = c.input;
    SCOPED_TRACE(input);
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      Decoded d = Decode(input, {cut});
      ASSERT_EQ(d.text, c.expected) << "cut at " << cut;
      ASSERT_EQ(static_cast<int>(d.problems.size()), c.problems) << "cut at " << cut;
    }
    std::vector<std::size_t> every;
    for (std::size_t cut = 1; cut < input.size(); ++cut) every.push_back(cut);
    EXPECT_EQ(Decode(input, every).text, c.expected);
  }
}

TEST(HeaderDecoder, ProblemsSayWhereAndWhy) {
  Decoded d = Decode("S: ok\nT: x =?x-unknown?q?a?= =?utf-8?q?=E6?=\n");
  ASSERT_EQ(d.problems.size(), 2u);
  EXPECT_EQ(d.problems[0].offset, 11u);
  EXPECT_EQ(d.problems[0].word, "=?x-unknown?q?a?=");
  EXPECT_EQ(d.problems[0].reason, "unknown charset");
  EXPECT_EQ(d.problems[1].offset, 29u);
  EXPECT_EQ(d.problems[1].reason, "text that ends inside a character");
}

// Long input in bounded pieces: what is held never grows with the line.
TEST(HeaderDecoder, LongLinesAndRunsStayBounded) {
  const std::string word = "=?us-ascii?q?ab?= ";
  std::string line = "S: ";
  for (int i = 0; i < 20000; ++i) line += word;
  line += "\n";
  Decoded d = Decode(line);
  std::string expected = "S: ";
  for (int i = 0; i < 20000; ++i) expected += "ab";
  EXPECT_EQ(d.text, expected + " \n");

  // A candidate longer than a word may be is text.
  std::string long_word = "S: =?us-ascii?q?" + std::string(HeaderDecoder::kMaxWord, 'x') + "?=\n";
  EXPECT_EQ(Decode(long_word).text, long_word);

  // Words that each end inside a character are joined only up to a bound,
  // then left as they stand.
  std::string run = "S: =?utf-8?q?a=E6?=";
  while (run.size() <= HeaderDecoder::kMaxGroup) run += " =?utf-8?q?=97=A5a=E6?=";
  Decoded held = Decode(run + "\n");
  EXPECT_EQ(held.text, run + "\n");
  ASSERT_EQ(held.problems.size(), 1u);
  EXPECT_EQ(held.problems[0].reason, "too long a run of words cut inside characters");

  // White space after a word past its bound is kept, not dropped.
  std::string spaces(HeaderDecoder::kMaxSpace + 10, ' ');
  EXPECT_EQ(Decode("S: =?us-ascii?q?a?=" + spaces + "=?us-ascii?q?b?=\n").text,
            "S: a" + spaces + "b\n");
}

}  // namespace
