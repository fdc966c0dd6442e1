// The conversions with the generated table, found by the library's own
// search beside the program, through the public interface.
#include <gtest/gtest.h>

#include <vector>

#include "coding_guard.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"

namespace {

using GeneratedTable = CodingTest;

// Runs an in-place string conversion on a copy of the bytes. The buffer has one byte more than the
// text, and that byte lies at the end pointer, so the check on it shows that the routine stops in
// time. The result has as many bytes as the input.
std::vector<int> Convert(int (*fn)(unsigned char *, unsigned char *), std::vector<int> bytes) {
  ExactBuffer<> text(bytes.size() + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  EXPECT_EQ(fn(text.data(), text.data() + bytes.size()), 1);
  EXPECT_EQ(text[bytes.size()], 0) << "terminator touched";
  return std::vector<int>(text.data(), text.data() + bytes.size());
}

// Two Big5 characters may share one GB code: 0xB56F and 0xBE76 both give 0xB7A2. A result of -1
// still writes the pair, as the substitute 0xA1F5.
TEST_F(GeneratedTable, Big5Characters) {
  SetDBCoding(DBCODE_BIG5);
  struct Case {
    int big5, gb, result;
  } const cases[] = {
      {0xA440, 0xD2BB, 1},   // 一
      {0xB56F, 0xB7A2, 1},   // 發 -> 发
      {0xBE76, 0xB7A2, 1},   // 髮 -> 发
      {0xA4A4, 0xD6D0, 1},   // 中
      {0xB0EA, 0xB9FA, 1},   // 國 -> 国
      {0xA1BC, 0xA1F5, -1},  // the white square
      {0x8140, 0xA1F5, -1},  // below the leads
  };
  for (const auto &c : cases) {
    int lead = c.big5 >> 8, trail = c.big5 & 0xFF;
    EXPECT_EQ(Conv_Big5_To_GB_Char(&lead, &trail), c.result) << std::hex << c.big5;
    EXPECT_EQ(lead << 8 | trail, c.gb) << std::hex << c.big5;
  }
}

TEST_F(GeneratedTable, FaChoices) {
  const struct {
    const char *what;
    std::vector<int> gb, big5;
  } cases[] = {
      {"头发", {0xCD, 0xB7, 0xB7, 0xA2}, {0xC0, 0x59, 0xBE, 0x76}},
      {"发型", {0xB7, 0xA2, 0xD0, 0xCD}, {0xBE, 0x76, 0xAB, 0xAC}},
      {"发现", {0xB7, 0xA2, 0xCF, 0xD6}, {0xB5, 0x6F, 0xB2, 0x7B}},
      {"理发", {0xC0, 0xED, 0xB7, 0xA2}, {0xB2, 0x7A, 0xBE, 0x76}},
      {"发展", {0xB7, 0xA2, 0xD5, 0xB9}, {0xB5, 0x6F, 0xAE, 0x69}},
      {"ASCII and a lone lead before the terminator", {0x41, 0xB7}, {0x41, 0xB7}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(Conv_GB_To_Big5_Str, c.gb), c.big5);
  }
  int lead = 0xB7, trail = 0xA2;
  // The neighbours set here, 0xCDB7 before and none after, count for one call: the first gives
  // 0xBE76, and the same pair converted again without them gives 0xB56F.
  Conv_SetPrevNextChar(0xCD, 0xB7, 0, 0);
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead << 8 | trail, 0xBE76);
  lead = 0xB7, trail = 0xA2;
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead << 8 | trail, 0xB56F);
}

TEST_F(GeneratedTable, Substitutes) {
  int lead = 0xA1, trail = 0xF5;
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), -1);
  EXPECT_EQ(lead << 8 | trail, 0xA1BC);
  // A lead with a bad trail is replaced as a whole pair, so 0x41 is consumed and 0x20 stays.
  EXPECT_EQ(Convert(Conv_GB_To_Big5_Str, {0xB0, 0x41, 0x20}), (std::vector<int>{0xA1, 0xBC, 0x20}));
  // A zero inside the range does not end the conversion; it is passed over like ASCII.
  EXPECT_EQ(Convert(Conv_Big5_To_GB_Str, {0xB0, 0x31, 0x00, 0x41}),
            (std::vector<int>{0xA1, 0xF5, 0x00, 0x41}));
}

}  // namespace
