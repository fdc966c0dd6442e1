// GB 2312 <-> Big5 through the converters' straight path: the same
// characters as the library's own GB/Big5 string routines, the same
// however the text is cut, independent of other converters, and character
// for character through Unicode with QZ_VIA_UNICODE.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "convert_support.h"
#include "qzconv.h"
#include "qzdbcs32.h"

using qztest::Convert;

namespace {

std::string Sample(const char *name) {
  std::ifstream file(std::string(QZ_TEST_SOURCE_DIR) + "/../examples/" + name, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

// The library's in-place string routine over a copy of text.
std::string Routine(int (*convert)(unsigned char *, unsigned char *), const std::string &text) {
  std::string copy = text;
  copy.push_back('\0');
  auto *p = reinterpret_cast<unsigned char *>(copy.data());
  EXPECT_EQ(convert(p, p + text.size()), 1);
  copy.pop_back();
  return copy;
}

}  // namespace

TEST(GBBig5, SameCharactersAsTheLibrarysRoutines) {
  const std::string gb = Sample("sample-gb.txt");
  ASSERT_FALSE(gb.empty());
  qztest::Run ours = Convert("gb2312", "big5", gb);
  EXPECT_EQ(ours.issues.size(), 0u);
  EXPECT_EQ(ours.out, Routine(Conv_GB_To_Big5_Str, gb));

  const std::string big5 = Sample("sample-big5.txt");
  qztest::Run back = Convert("big5", "gb2312", big5);
  EXPECT_EQ(back.out, Routine(Conv_Big5_To_GB_Str, big5));
  // CP950 and GBK take the same path.
  EXPECT_EQ(Convert("gbk", "cp950", gb).out, ours.out);
}

TEST(GBBig5, TheChoiceByContextIsTheSameAtEverySplit) {
  // 发 after 头 is 髮, before 店 in 理发店 too, in 出发 發.
  const std::string text = Convert("utf-8", "gb2312", "头发长了，我们出发去理发店；皇后在后院。\n").out;
  const std::string whole = Convert("gb2312", "big5", text).out;
  EXPECT_EQ(Convert("big5", "utf-8", whole).out, "頭髮長了，我們出發去理髮店；皇后在後院。\n");
  for (std::size_t chunk = 1; chunk < 5; ++chunk)
    for (std::size_t room : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
      EXPECT_EQ(Convert("gb2312", "big5", text, QZ_POLICY_REPLACE, 0, chunk, room).out, whole)
          << "chunk " << chunk << " room " << room;
}

TEST(GBBig5, ConvertersKeepTheirOwnContext) {
  const std::string a = Convert("utf-8", "gb2312", "头发").out, b = Convert("utf-8", "gb2312", "出发").out;
  qz_converter *one = qz_open("gb2312", "big5", nullptr, nullptr);
  qz_converter *two = qz_open("gb2312", "big5", nullptr, nullptr);
  ASSERT_TRUE(one != nullptr && two != nullptr);
  std::string out_one, out_two;
  char buf[16];
  std::size_t used, wrote;
  // Character by character, alternating between the two.
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(qz_convert(one, a.data() + i, 1, &used, buf, sizeof buf, &wrote, i + 1 == a.size()), QZ_OK);
    out_one.append(buf, wrote);
    ASSERT_EQ(qz_convert(two, b.data() + i, 1, &used, buf, sizeof buf, &wrote, i + 1 == b.size()), QZ_OK);
    out_two.append(buf, wrote);
  }
  EXPECT_EQ(out_one, Convert("gb2312", "big5", a).out);
  EXPECT_EQ(out_two, Convert("gb2312", "big5", b).out);
  EXPECT_NE(out_one.substr(2), out_two.substr(2));  // 髮 and 發
  qz_close(one);
  qz_close(two);
}

TEST(GBBig5, ThroughUnicodeCharacterForCharacter) {
  const std::string text = Convert("utf-8", "gb2312", "中文头发\n").out;
  qztest::Run r = Convert("gb2312", "big5", text, QZ_POLICY_REPLACE, QZ_VIA_UNICODE);
  EXPECT_EQ(Convert("big5", "utf-8", r.out).out, "中文??\n");
  ASSERT_EQ(r.issues.size(), 2u);
  EXPECT_EQ(r.issues[0].kind, QZ_ISSUE_UNMAPPABLE);
  EXPECT_EQ(r.issues[0].offset, 4u);
  EXPECT_EQ(r.issues[1].offset, 6u);
  // A character with no counterpart at all is reported the same way on
  // the straight path: ASCII and line ends pass.
  qztest::Run none = Convert("utf-8", "big5", "\xE2\x82\xAC" "a\n");  // no euro sign in Big5
  EXPECT_EQ(none.out, "?a\n");
}
