// The double-byte codings through the public interface: the examples real
// files gave, what a bad byte may never take with it, round trips over the
// whole code space, and chunks cut at every byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "convert_support.h"
#include "qzconv.h"

using qztest::Convert;

namespace {

const char *const kDoubleByte[] = {"GB2312", "GBK",       "GB18030", "BIG5",   "CP950", "BIG5-HKSCS",
                                   "SHIFT_JIS", "CP932", "EUC-JP",  "EUC-KR", "CP949"};

// Code points of UTF-16 units.
std::u32string CodePoints(const char16_t *units, std::size_t n) {
  std::u32string out;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n) {
      out += 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else {
      out += u;
    }
  }
  return out;
}

// Decodes one whole text (through a converter to UTF-16LE) with the stop
// policy: the code points, or false when anything in it was bad.
bool DecodeExactly(qz_converter *c, const std::string &in, std::u32string *out) {
  qz_reset(c);
  char16_t buf[16];
  std::size_t used = 0, wrote = 0;
  int r = qz_convert(c, in.data(), in.size(), &used, buf, sizeof buf, &wrote, 1);
  if (r != QZ_OK || used != in.size()) return false;
  *out = CodePoints(buf, wrote / 2);
  return true;
}

qz_converter *Open(const char *from, const char *to, int policy = QZ_POLICY_STOP) {
  qz_options options;
  qz_options_init(&options);
  options.policy = policy;
  qz_error error;
  qz_converter *c = qz_open(from, to, &options, &error);
  EXPECT_NE(c, nullptr) << from << " -> " << to << ": " << error.message;
  return c;
}

constexpr const char *kUtf16 = "UTF-16LE";

}  // namespace

// The examples under which real files were damaged.
TEST(DoubleByte, ExamplesFromRealFiles) {
  struct Case {
    const char *from, *to;
    std::string in, out;
    std::size_t issues;
  } cases[] = {
      // GBK text read as "gb": every character, the comma and the newline.
      {"gb", "utf-8", "\xD6\xEC\xE9\x46\xBB\xF9\xBA\xCD\xCD\xF5\x86\xB4\xA3\xAC\x88\xD2\n",
       "朱镕基和王喆，堃\n", 0},
      // UHC Korean.
      {"ks", "utf-8", "\x8C\x63\xC1\x64\n", "\xEB\x98\xA0\xED\x96\x8F\n", 0},
      // A lone lead byte does not swallow the newline.
      {"gb", "utf-8", "a\xA1\nb\n", "a\xEF\xBF\xBD\nb\n", 1},
      // 0x81 0x30 is no character: replaced, never a C1 control; the 0 stays.
      {"gb", "utf-8", "abc\x81\x30" "def\n", "abc\xEF\xBF\xBD" "0def\n", 1},
      // A space after a double-byte character stays a space; the middle
      // dot has no Shift-JIS form and is reported, not written as B7.
      {"utf-8", "sjis", "漢字 かな·x\n", "\x8A\xBF\x8E\x9A \x82\xA9\x82\xC8?x\n", 1},
      {"utf-8", "gbk", "中·文\n", "\xD6\xD0\xA1\xA4\xCE\xC4\n", 0},
      // EUC-JP's half-width kana (8E xx) and JIS X 0212 (8F xx xx).
      {"eucjp", "utf-8", "\x8E\xB1\x8E\xDD\x8F\xB0\xA1", "ｱﾝ丂", 0},
  };
  for (const Case &c : cases) {
    qztest::Run r = Convert(c.from, c.to, c.in);
    EXPECT_EQ(r.out, c.out) << c.from << " -> " << c.to;
    EXPECT_EQ(r.issues.size(), c.issues) << c.from << " -> " << c.to;
  }
  qztest::Run stop = Convert("gb", "utf-8", "a\xA1\nb\n", QZ_POLICY_STOP);
  EXPECT_EQ(stop.result, QZ_STOPPED);
  ASSERT_EQ(stop.issues.size(), 1u);
  EXPECT_EQ(stop.issues[0].offset, 1u);
  EXPECT_EQ(stop.issues[0].length, 1u);
}

// A lead byte followed by an ASCII byte it does not form a character with
// is bad alone; the ASCII byte is itself. No byte decodes to a C1 control
// unless the code page maps it so (CP932's 0x80).
TEST(DoubleByte, BadLeadsNeverTakeAsciiAndNothingBecomesAControl) {
  for (const char *name : kDoubleByte) {
    qz_converter *c = Open(name, kUtf16, QZ_POLICY_REPLACE);
    ASSERT_NE(c, nullptr);
    for (int b = 0x80; b < 0x100; ++b) {
      for (int a : {0x0A, 0x0D, 0x20, 0x30, 0x41, 0x7E}) {
        const std::string in = {static_cast<char>(b), static_cast<char>(a)};
        char16_t units[8];
        std::size_t used, wrote;
        ASSERT_EQ(qz_convert(c, in.data(), 2, &used, units, sizeof units, &wrote, 1), QZ_OK);
        qz_reset(c);
        const std::u32string buf = CodePoints(units, wrote / 2);
        const std::size_t n = buf.size();
        ASSERT_GE(n, 1u);
        if (n == 1) continue;  // a character of both bytes (Big5 A1 40, GBK 81 41, ...)
        EXPECT_EQ(static_cast<unsigned>(buf[1]), static_cast<unsigned>(a)) << name << " " << std::hex << b << " " << a;
        const bool c1 = buf[0] >= 0x80 && buf[0] < 0xA0;
        EXPECT_TRUE(!c1 || (std::strcmp(name, "CP932") == 0 && b == 0x80))
            << name << " byte " << std::hex << b << " gives U+" << static_cast<unsigned>(buf[0]);
      }
    }
    qz_close(c);
  }
}

// Every character of the code space converts to UTF-8 and back to the
// same bytes, unless another code has the same character (then both come
// back as the one the encoder writes, which itself round-trips).
TEST(DoubleByte, WholeCodeSpaceRoundTrips) {
  for (const char *name : kDoubleByte) {
    qz_converter *dec = Open(name, kUtf16);
    qz_converter *enc = Open("UTF-16LE", name);
    ASSERT_TRUE(dec != nullptr && enc != nullptr);
    std::vector<std::string> sequences;
    for (int b = 0x80; b < 0x100; ++b) {
      sequences.push_back(std::string(1, static_cast<char>(b)));
      for (int t = 0x40; t < 0x100; ++t) sequences.push_back({static_cast<char>(b), static_cast<char>(t)});
    }
    if (std::strcmp(name, "EUC-JP") == 0)
      for (int b = 0xA1; b < 0xFF; ++b)
        for (int t = 0xA1; t < 0xFF; ++t)
          sequences.push_back({'\x8F', static_cast<char>(b), static_cast<char>(t)});
    std::map<std::u32string, std::vector<std::string>> by_text;
    std::size_t characters = 0;
    for (const std::string &s : sequences) {
      std::u32string text;
      if (!DecodeExactly(dec, s, &text)) continue;
      // Two-byte sequences of two single-byte characters are not codes.
      if (s.size() == 2 && (text.size() == 2 && DecodeExactly(dec, s.substr(0, 1), &text) &&
                            text.size() == 1))
        continue;
      DecodeExactly(dec, s, &text);
      ++characters;
      by_text[text].push_back(s);
    }
    EXPECT_GT(characters, std::strcmp(name, "EUC-JP") == 0 ? 12000u : 6900u) << name;
    std::size_t duplicates = 0;
    for (const auto &[text, codes] : by_text) {
      qz_reset(enc);
      std::string back(16, '\0');
      std::size_t used, wrote;
      std::u16string u16;
      for (char32_t c : text) {
        if (c < 0x10000) {
          u16 += static_cast<char16_t>(c);
        } else {
          u16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          u16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
      }
      ASSERT_EQ(qz_convert(enc, u16.data(), u16.size() * 2, &used, back.data(), back.size(), &wrote, 1), QZ_OK)
          << name << " U+" << std::hex << static_cast<unsigned>(text[0]);
      back.resize(wrote);
      std::u32string again;
      if (codes.size() == 1 && back != codes[0] && back.size() == 1 && DecodeExactly(dec, back, &again) &&
          again == text) {
        ++duplicates;  // the same character as an ASCII byte (EUC-JP's 8F A2 B7 is ~)
      } else if (codes.size() == 1) {
        EXPECT_EQ(back, codes[0]) << name << " U+" << std::hex << static_cast<unsigned>(text[0]);
      } else {
        ++duplicates;
        bool one_of_them = false;
        for (const std::string &code : codes) one_of_them |= code == back;
        EXPECT_TRUE(one_of_them) << name << " U+" << std::hex << static_cast<unsigned>(text[0]);
      }
    }
    std::printf("%-10s %zu characters, %zu with another code\n", name, characters, duplicates);
    // The codings whose code pages have no character twice.
    for (const char *exact : {"GB2312", "GBK", "GB18030", "SHIFT_JIS", "EUC-KR", "CP949"})
      if (std::strcmp(name, exact) == 0) {
        EXPECT_EQ(duplicates, 0u) << name;
      }
    qz_close(dec);
    qz_close(enc);
  }
}

// GB18030's four-byte codes: the BMP by ranges, the other planes by
// arithmetic, both ways.
TEST(DoubleByte, Gb18030FourByteCodes) {
  struct Case {
    std::string gb;
    std::string utf8;
  } cases[] = {
      {"\x81\x30\x81\x30", "\xC2\x80"},                  // U+0080, linear 0
      {"\x81\x30\x84\x36", "\xC2\xA5"},                  // U+00A5
      {"\x84\x31\xA4\x39", "\xEF\xBF\xBF"},              // U+FFFF, the last BMP code
      {"\x90\x30\x81\x30", "\xF0\x90\x80\x80"},          // U+10000
      {"\xE3\x32\x9A\x35", "\xF4\x8F\xBF\xBF"},          // U+10FFFF
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Convert("gb18030", "utf-8", c.gb).out, c.utf8);
    EXPECT_EQ(Convert("utf-8", "gb18030", c.utf8).out, c.gb);
  }
  struct Bad {
    std::string in, out;
    std::vector<int> lengths;
  } bad[] = {
      {"\x84\x31\xA5\x30", "\xEF\xBF\xBD", {4}},        // past the BMP's codes
      {"\xE3\x32\x9A\x36", "\xEF\xBF\xBD", {4}},        // past U+10FFFF
      {"\x81\x30\x20\x30", "\xEF\xBF\xBD" "0 0", {1}},  // the third byte is no byte of a code
      {"\x81\x30\x81\x20", "\xEF\xBF\xBD" "0\xEF\xBF\xBD ", {1, 1}},  // nor the fourth
      {"\x81\x30\x81", "\xEF\xBF\xBD", {3}},           // cut at the end
  };
  for (const Bad &b : bad) {
    qztest::Run r = Convert("gb18030", "utf-8", b.in);
    EXPECT_EQ(r.out, b.out);
    ASSERT_EQ(r.issues.size(), b.lengths.size());
    for (std::size_t i = 0; i < b.lengths.size(); ++i)
      EXPECT_EQ(r.issues[i].length, static_cast<std::uint32_t>(b.lengths[i]));
  }
}

TEST(DoubleByte, Big5HkscsPairsOfCodePoints) {
  // 8862: U+00CA U+0304; 8866: U+00CA alone.
  EXPECT_EQ(Convert("big5-hkscs", "utf-8", "\x88\x62\x88\x66").out, "\xC3\x8A\xCC\x84\xC3\x8A");
  EXPECT_EQ(Convert("utf-8", "big5-hkscs", "\xC3\x8A\xCC\x84\xC3\x8A").out, "\x88\x62\x88\x66");
  EXPECT_EQ(Convert("utf-8", "big5-hkscs", "\xC3\x8A" "a").out, "\x88\x66" "a");
  // Held across chunks and output rooms.
  for (std::size_t chunk = 1; chunk < 4; ++chunk)
    for (std::size_t room = 1; room < 4; ++room)
      EXPECT_EQ(Convert("utf-8", "big5-hkscs", "\xC3\x8A\xCC\x84\xC3\x8A", QZ_POLICY_REPLACE, 0, chunk, room).out,
                "\x88\x62\x88\x66");
}

TEST(DoubleByte, IssuesOfDoubleByteTargetsAreLocated) {
  // U+00FF (2 bytes of UTF-8) at 1, U+0E01 at 6: neither in GB 2312.
  const std::string in = "a\xC3\xBF\xE4\xB8\xAD\xE0\xB8\x81z";
  qztest::Run r = Convert("utf-8", "gb2312", in);
  EXPECT_EQ(r.out, "a?\xD6\xD0?z");
  ASSERT_EQ(r.issues.size(), 2u);
  EXPECT_EQ(r.issues[0].offset, 1u);
  EXPECT_EQ(r.issues[0].length, 2u);
  EXPECT_EQ(r.issues[0].code_point, 0xFFu);
  EXPECT_EQ(r.issues[1].offset, 6u);
  EXPECT_EQ(r.issues[1].length, 3u);
  EXPECT_EQ(Convert("utf-8", "gb2312", in, QZ_POLICY_SKIP).out, "a\xD6\xD0z");
  qztest::Run stop = Convert("utf-8", "gb2312", in, QZ_POLICY_STOP);
  EXPECT_EQ(stop.out, "a");
  EXPECT_EQ(stop.result, QZ_STOPPED);
  // Between two double-byte codings the offsets are the source's.
  qztest::Run between = Convert("gbk", "big5", "\xB0\xA1\x81\x40\xB0\xA1");
  ASSERT_EQ(between.issues.size(), 1u);
  EXPECT_EQ(between.issues[0].offset, 2u);
  EXPECT_EQ(between.issues[0].length, 2u);
  EXPECT_EQ(between.issues[0].kind, QZ_ISSUE_UNMAPPABLE);
}

// The samples converted in two chunks cut at every byte, and with every
// small output room, give what one call gives.
TEST(DoubleByte, EverySplitPointOfTheSamples) {
  struct Sample {
    const char *file, *coding;
  } samples[] = {{"sample-gb.txt", "GBK"},     {"sample-big5.txt", "CP950"}, {"sample-sjis.txt", "CP932"},
                 {"sample-eucjp.txt", "EUC-JP"}, {"sample-ks.txt", "CP949"}};
  for (const Sample &s : samples) {
    std::ifstream file(std::string(QZ_TEST_SOURCE_DIR) + "/../examples/" + s.file, std::ios::binary);
    ASSERT_TRUE(file) << s.file;
    std::stringstream buffer;
    buffer << file.rdbuf();
    std::string text = buffer.str().substr(0, 600);
    qztest::Run whole = Convert(s.coding, "utf-8", text);
    ASSERT_EQ(whole.result, QZ_OK);
    qztest::Run back = Convert("utf-8", s.coding, whole.out);
    // The sample is cut at 600 bytes, perhaps inside a character.
    EXPECT_EQ(back.out, text.substr(0, back.out.size())) << s.file;
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
      qz_converter *c = Open(s.coding, "utf-8", QZ_POLICY_REPLACE);
      std::string out(4096, '\0');
      std::size_t used, wrote, total = 0;
      ASSERT_EQ(qz_convert(c, text.data(), cut, &used, out.data(), out.size(), &wrote, 0), QZ_OK);
      total = wrote;
      ASSERT_EQ(qz_convert(c, text.data() + cut, text.size() - cut, &used, out.data() + total,
                           out.size() - total, &wrote, 1),
                QZ_OK);
      total += wrote;
      out.resize(total);
      EXPECT_EQ(out, whole.out) << s.file << " cut at " << cut;
      qz_close(c);
    }
    for (std::size_t room : {1, 2, 3, 5})
      EXPECT_EQ(Convert(s.coding, "utf-8", text, QZ_POLICY_REPLACE, 0, 7, room).out, whole.out);
    EXPECT_EQ(Convert("utf-8", s.coding, whole.out, QZ_POLICY_REPLACE, 0, 1, 1).out, back.out);
  }
}

TEST(Tables, AMissingTableSaysWhereItLooked) {
  qz_options options;
  qz_options_init(&options);
  options.table_dir = "/nonexistent/tables";
  qz_error error;
  EXPECT_EQ(qz_open("gbk", "utf-8", &options, &error), nullptr);
  EXPECT_EQ(error.result, QZ_ERR_TABLE);
  EXPECT_NE(std::strstr(error.message, "/nonexistent/tables"), nullptr) << error.message;
  // Codings without tables open anywhere.
  qz_converter *c = qz_open("utf-8", "latin1", &options, &error);
  EXPECT_NE(c, nullptr);
  qz_close(c);
  // The tables of the source tree, named by the option.
  options.table_dir = QZ_TEST_DATA_DIR;
  c = qz_open("gbk", "utf-8", &options, &error);
  EXPECT_NE(c, nullptr) << error.message;
  qz_close(c);
}

// QZ_WIDEN_KANA: half-width katakana become full width, a following sound
// mark folded in, the same at every split and output room.
TEST(DoubleByte, HalfWidthKanaWidenedWithTheirSoundMarks) {
  struct Case {
    const char *text, *widened;
  } cases[] = {
      {"ｶﾞｷ", "ガキ"},
      {"ﾊﾟｰﾄ", "パート"},
      {"ｳﾞｧｲｵﾘﾝ｡", "ヴァイオリン。"},
      {"ﾞｱﾟ", "゛ア゜"},  // marks that fold into nothing stand alone
      {"abcｶ", "abcカ"},  // a kana at the very end
  };
  for (const Case &c : cases) {
    for (const char *coding : {"SHIFT_JIS", "EUC-JP", "UTF-8"}) {
      const std::string in = Convert("utf-8", coding, c.text).out;
      const std::string want = Convert("utf-8", coding, c.widened).out;
      for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}})
        for (std::size_t room : {std::size_t{1}, std::size_t{4096}})
          EXPECT_EQ(Convert(coding, coding, in, QZ_POLICY_REPLACE, QZ_WIDEN_KANA, chunk, room).out, want)
              << coding << " " << c.text << " chunk " << chunk << " room " << room;
      // To UTF-16 as the tool's probe does.
      EXPECT_EQ(Convert(coding, "utf-8", in, QZ_POLICY_REPLACE, QZ_WIDEN_KANA).out, c.widened);
    }
  }
  // Without the flag they stay half width.
  EXPECT_EQ(Convert("utf-8", "utf-8", "ｶﾞ").out, "ｶﾞ");
  // An unmappable widened character is located at its own bytes.
  qztest::Run r = Convert("sjis", "latin1", "a\xB6\xDE" "b", QZ_POLICY_REPLACE, QZ_WIDEN_KANA);
  EXPECT_EQ(r.out, "a?b");
  ASSERT_EQ(r.issues.size(), 1u);
  EXPECT_EQ(r.issues[0].offset, 1u);
}
