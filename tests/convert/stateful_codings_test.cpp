// ISO-2022-JP and HZ, the codings with shift states, through the public
// API: one table of cases with a direction column (the expected bytes are
// what Python's iso2022_jp and hz codecs write and read), every case also
// fed at every split and through a one-byte output room, and the bad
// sequences each decoder reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_support.h"
#include "qzconv.h"

namespace {

enum class Direction { kDecode, kEncode, kBoth };

struct Case {
  const char *coding;
  Direction direction;
  const char *utf8;
  const char *bytes;
};

const Case kCases[] = {
    // ISO-2022-JP: RFC 1468 out, runs ended with ESC ( B.
    {"ISO-2022-JP", Direction::kBoth, "日本語", "\x1b$BF|K\\8l\x1b(B"},
    {"ISO-2022-JP", Direction::kBoth, "abc日本\\語~x\\~\n表\\\n",
     "abc\x1b$BF|K\\\x1b(B\\\x1b$B8l\x1b(B~x\\~\n\x1b$BI=\x1b(B\\\n"},
    {"ISO-2022-JP", Direction::kBoth, "漢字\r\nかな\n", "\x1b$B4A;z\x1b(B\r\n\x1b$B$+$J\x1b(B\n"},
    {"ISO-2022-JP", Direction::kBoth, "¥‾", "\x1b(J\\~\x1b(B"},
    {"ISO-2022-JP", Direction::kBoth, "~{}~", "~{}~"},
    {"ISO-2022-JP", Direction::kBoth, "", ""},
    // What readers take besides: ESC $ @, ESC $ ( B, ESC ( I katakana, a
    // run left open at a line end or at the end.
    {"ISO-2022-JP", Direction::kDecode, "日本", "\x1b$@F|K\\\x1b(B"},
    {"ISO-2022-JP", Direction::kDecode, "日本", "\x1b$(BF|K\\\x1b(B"},
    {"ISO-2022-JP", Direction::kDecode, "ｶﾅa", "\x1b(I6E\x1b(Ba"},
    {"ISO-2022-JP", Direction::kDecode, "日\nF", "\x1b$BF|\nF"},
    {"ISO-2022-JP", Direction::kDecode, "日", "\x1b$BF|"},
    {"ISO-2022-JP", Direction::kDecode, "¥a", "\x1b(J\\\x1b(Ba"},

    // HZ (RFC 1843).
    {"HZ", Direction::kBoth, "中文", "~{VPND~}"},
    {"HZ", Direction::kBoth, "a~b中\n文~", "a~~b~{VP~}\n~{ND~}~~"},
    {"HZ", Direction::kBoth, "~{}~", "~~{}~~"},
    {"HZ", Direction::kBoth, "", ""},
    // Soft line breaks, "~" LF and (CRLF text) "~" CR LF, give nothing.
    {"HZ", Direction::kDecode, "中文", "~{VP~}~\n~{ND~}"},
    {"HZ", Direction::kDecode, "ab", "a~\r\nb"},
    {"HZ", Direction::kDecode, "中\n文", "~{VP\n~{ND~}"},
};

std::string Hex(const std::string &s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

TEST(StatefulCodings, Cases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.coding) + " " + Hex(c.bytes));
    if (c.direction != Direction::kEncode) {
      qztest::Run r = qztest::Convert(c.coding, "UTF-8", c.bytes, QZ_POLICY_STOP);
      EXPECT_EQ(r.result, QZ_OK) << r.out;
      EXPECT_EQ(r.out, c.utf8);
      EXPECT_TRUE(r.issues.empty());
    }
    if (c.direction != Direction::kDecode) {
      qztest::Run r = qztest::Convert("UTF-8", c.coding, c.utf8, QZ_POLICY_STOP);
      EXPECT_EQ(r.result, QZ_OK) << r.out;
      EXPECT_EQ(Hex(r.out), Hex(c.bytes));
    }
  }
}

TEST(StatefulCodings, EverySplitAndRoomGiveTheSameResult) {
  for (const Case &c : kCases) {
    const std::string bytes = c.bytes, utf8 = c.utf8;
    SCOPED_TRACE(std::string(c.coding) + " " + Hex(bytes));
    for (std::size_t chunk = 1; chunk <= 4; ++chunk) {
      for (std::size_t room : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        if (c.direction != Direction::kEncode) {
          ASSERT_EQ(qztest::Convert(c.coding, "UTF-8", bytes, QZ_POLICY_STOP, 0, chunk, room).out, utf8)
              << "chunk " << chunk << " room " << room;
        }
        if (c.direction != Direction::kDecode) {
          ASSERT_EQ(Hex(qztest::Convert("UTF-8", c.coding, utf8, QZ_POLICY_STOP, 0, chunk, room).out),
                    Hex(bytes))
              << "chunk " << chunk << " room " << room;
        }
      }
    }
  }
}

struct BadCase {
  const char *coding;
  const char *bytes;
  const char *replaced;  // the text with each bad sequence as U+FFFD
  std::uint64_t first_offset;
  int first_kind;
};

const BadCase kBad[] = {
    {"ISO-2022-JP", "a\x1b(Zb", "a\xEF\xBF\xBD(Zb", 1, QZ_ISSUE_INVALID},
    {"ISO-2022-JP", "a\xA4\xA2", "a\xEF\xBF\xBD\xEF\xBF\xBD", 1, QZ_ISSUE_INVALID},
    {"ISO-2022-JP", "\x1b$B\x22\x2F\x1b(B", "\xEF\xBF\xBD", 3, QZ_ISSUE_INVALID},  // row 2 cell 15: none
    {"ISO-2022-JP", "\x1b$B\x2D\x21\x1b(B", "\xEF\xBF\xBD", 3, QZ_ISSUE_INVALID},  // row 13: not JIS X 0208
    {"ISO-2022-JP", "\x1b$BF", "\xEF\xBF\xBD", 3, QZ_ISSUE_TRUNCATED},
    {"ISO-2022-JP", "a\x1b$", "a\xEF\xBF\xBD", 1, QZ_ISSUE_TRUNCATED},
    {"HZ", "a~xb", "a\xEF\xBF\xBDxb", 1, QZ_ISSUE_INVALID},
    {"HZ", "~}a", "\xEF\xBF\xBD}a", 0, QZ_ISSUE_INVALID},
    {"HZ", "a\xC4\xE3", "a\xEF\xBF\xBD\xEF\xBF\xBD", 1, QZ_ISSUE_INVALID},
    {"HZ", "~{\x22\x21~}", "\xEF\xBF\xBD", 2, QZ_ISSUE_INVALID},  // GB 2312 row 2 cell 1: none
    {"HZ", "~{VP~\n", "\xE4\xB8\xAD\xEF\xBF\xBD\n", 4, QZ_ISSUE_INVALID},
    {"HZ", "~{V", "\xEF\xBF\xBD", 2, QZ_ISSUE_TRUNCATED},
    {"HZ", "a~", "a\xEF\xBF\xBD", 1, QZ_ISSUE_TRUNCATED},
};

TEST(StatefulCodings, BadSequencesAreReportedWhereTheyAre) {
  for (const BadCase &c : kBad) {
    SCOPED_TRACE(std::string(c.coding) + " " + Hex(c.bytes));
    qztest::Run r = qztest::Convert(c.coding, "UTF-8", c.bytes);
    EXPECT_EQ(r.result, QZ_OK);
    EXPECT_EQ(Hex(r.out), Hex(c.replaced));
    ASSERT_FALSE(r.issues.empty());
    EXPECT_EQ(r.issues[0].offset, c.first_offset);
    EXPECT_EQ(r.issues[0].kind, c.first_kind);
  }
}

TEST(StatefulCodings, WhatTheEncodersCannotWrite) {
  // Half-width katakana and JIS X 0212 are not ISO-2022-JP; GB 2312 has no
  // Hangul syllables and no yen sign.
  struct {
    const char *coding, *utf8, *replaced;
  } cases[] = {
      {"ISO-2022-JP", "aｶb", "a?b"},
      {"ISO-2022-JP", "丂", "?"},
      {"ISO-2022-JP", "日\xF0\x9F\x98\x80", "\x1b$BF|\x1b(B?"},
      {"HZ", "中한", "~{VP~}?"},
      {"HZ", "¥", "?"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utf8);
    qztest::Run r = qztest::Convert("UTF-8", c.coding, c.utf8);
    EXPECT_EQ(r.result, QZ_OK);
    EXPECT_EQ(Hex(r.out), Hex(c.replaced));
    ASSERT_EQ(r.issues.size(), 1u);
    EXPECT_EQ(r.issues[0].kind, QZ_ISSUE_UNMAPPABLE);
  }
}

// An issue covers the bytes of its bad or unmappable sequence and nothing
// else: a byte order mark, an escape sequence, an HZ shift or soft line
// break next to it is never counted in, wherever the input is split.
struct SpanCase {
  const char *from, *to;
  std::string bytes;
  struct Span {
    std::uint64_t offset;
    std::uint32_t length;
    int kind;
  };
  std::vector<Span> issues;
};

const SpanCase kSpans[] = {
    {"UTF-8", "GB2312", "\xEF\xBB\xBF\xED\x95\x9C" "a", {{3, 3, QZ_ISSUE_UNMAPPABLE}}},
    {"UTF-16", "GB2312", std::string("\xFF\xFE\x5C\xD5" "a\0", 6), {{2, 2, QZ_ISSUE_UNMAPPABLE}}},
    {"UTF-16", "GB2312", std::string("\xFE\xFF\xD5\x5C\xD5\x5C", 6),
     {{2, 2, QZ_ISSUE_UNMAPPABLE}, {4, 2, QZ_ISSUE_UNMAPPABLE}}},
    {"ISO-2022-JP", "ASCII", "a\x1b$BF|\x1b(Bb",
     {{4, 2, QZ_ISSUE_UNMAPPABLE}}},
    {"ISO-2022-JP", "ASCII", "\x1b$BF|K\\\x1b(B\x1b(J\\\x1b(B\x1b$B8l",
     {{3, 2, QZ_ISSUE_UNMAPPABLE}, {5, 2, QZ_ISSUE_UNMAPPABLE}, {13, 1, QZ_ISSUE_UNMAPPABLE},
      {20, 2, QZ_ISSUE_UNMAPPABLE}}},
    {"ISO-2022-JP", "ASCII", "\x1b$BF|\x1b(B\x1b(Za",
     {{3, 2, QZ_ISSUE_UNMAPPABLE}, {8, 1, QZ_ISSUE_INVALID}}},
    {"HZ", "ASCII", "~{VP~}~\n~{ND~}x", {{2, 2, QZ_ISSUE_UNMAPPABLE}, {10, 2, QZ_ISSUE_UNMAPPABLE}}},
    {"HZ", "BIG5", "a~\r\n~{CG~}~~", {{6, 2, QZ_ISSUE_UNMAPPABLE}}},
    {"HZ", "ASCII", "~{VP~}~x~{\x22\x21~}~{V",
     {{2, 2, QZ_ISSUE_UNMAPPABLE}, {6, 1, QZ_ISSUE_INVALID}, {10, 2, QZ_ISSUE_INVALID},
      {16, 1, QZ_ISSUE_TRUNCATED}}},
};

// Converts `bytes` in two chunks cut at `split`, into a small output room.
qztest::Run SplitRun(const SpanCase &c, std::size_t split, int policy) {
  qztest::Run run;
  qz_options options;
  qz_options_init(&options);
  options.policy = policy;
  options.on_issue = qztest::Collect;
  options.context = &run.issues;
  qz_error error;
  qz_converter *conv = qz_open(c.from, c.to, &options, &error);
  if (conv == nullptr) {
    ADD_FAILURE() << error.message;
    return run;
  }
  unsigned char out[3];
  for (int piece = 0; piece < 2; ++piece) {
    const std::size_t begin = piece == 0 ? 0 : split, end = piece == 0 ? split : c.bytes.size();
    std::size_t pos = begin;
    for (int guard = 0; guard < 1000; ++guard) {
      std::size_t used = 0, wrote = 0;
      const int r = qz_convert(conv, c.bytes.data() + pos, end - pos, &used, out, sizeof out,
                               &wrote, piece == 1);
      run.out.append(reinterpret_cast<const char *>(out), wrote);
      pos += used;
      if (r == QZ_OK) break;
      if (r < 0) {
        ADD_FAILURE() << "result " << r;
        break;
      }
    }
  }
  qz_close(conv);
  return run;
}

TEST(StatefulCodings, IssuesCoverOnlyTheirOwnBytesWhereverTheInputIsSplit) {
  for (const SpanCase &c : kSpans) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to + ": " + Hex(c.bytes));
    const qztest::Run whole = qztest::Convert(c.from, c.to, c.bytes);
    ASSERT_EQ(whole.issues.size(), c.issues.size());
    for (std::size_t i = 0; i < c.issues.size(); ++i) {
      EXPECT_EQ(whole.issues[i].offset, c.issues[i].offset) << "issue " << i;
      EXPECT_EQ(whole.issues[i].length, c.issues[i].length) << "issue " << i;
      EXPECT_EQ(whole.issues[i].kind, c.issues[i].kind) << "issue " << i;
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(whole.issues[i].bytes), whole.issues[i].length),
                c.bytes.substr(static_cast<std::size_t>(whole.issues[i].offset), whole.issues[i].length))
          << "issue " << i;
    }
    for (int policy : {QZ_POLICY_REPLACE, QZ_POLICY_SKIP, QZ_POLICY_STOP}) {
      for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
        SCOPED_TRACE("policy " + std::to_string(policy) + ", split at " + std::to_string(split));
        const qztest::Run run = SplitRun(c, split, policy);
        if (policy != QZ_POLICY_STOP) {
          EXPECT_EQ(Hex(run.out), Hex(qztest::Convert(c.from, c.to, c.bytes, policy).out));
        }
        ASSERT_EQ(run.issues.size(), c.issues.size());
        for (std::size_t i = 0; i < c.issues.size(); ++i) {
          EXPECT_EQ(run.issues[i].offset, c.issues[i].offset) << "issue " << i;
          EXPECT_EQ(run.issues[i].length, c.issues[i].length) << "issue " << i;
          EXPECT_EQ(run.issues[i].kind, c.issues[i].kind) << "issue " << i;
        }
      }
    }
  }
}

}  // namespace
