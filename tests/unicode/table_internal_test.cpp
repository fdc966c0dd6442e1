// The mapped table: which file is mapped when, what is released, and what
// an entry past the end of a short file gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "exact_buffer.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "qzdbcs32.h"
#include "unicode/unicode_convert.h"
#include "unicode/unicode_table.h"

using namespace qz;

namespace {

const char *const kTableNames[] = {"QZGB2UC.TAB", "QZB52UC.TAB", "QZJS2UC.TAB", "QZKS2UC.TAB",
                                   "QZUC2GB.TAB", "QZUC2B5.TAB", "QZUC2JS.TAB", "QZUC2KS.TAB"};

// Windows maps a view of the table file and keeps the mapping object; the
// Linux layer reads the file into memory and closes it, so that a file
// cut or rewritten in place cannot harm a process that uses it.
#if defined(_WIN32)
constexpr int kViewsPerTable = 1, kHandlesPerTable = 1;
#else
constexpr int kViewsPerTable = 0, kHandlesPerTable = 0;
#endif

int MappedViews() {
  int n = 0;
  for (const char *name : kTableNames) {
    int c = qz::platform::testing::CountMappedFileViews(name);
    if (c < 0) return -1;
    n += c;
  }
  return n;
}

int OpenHandles() {
  int n = 0;
  for (const char *name : kTableNames) {
    int c = qz::platform::testing::CountOpenFileHandles(name);
    if (c < 0) return -1;
    n += c;
  }
  return n;
}

void Release() {
  Conv_CloseUnicodeTable(&UnicodeTableMap);
  UnicodeTableCoding = 0;
  UnicodeTableDirection = -1;
}

class UnicodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Release(); }
  void TearDown() override { Release(); }
};

TEST(UnicodeTableValues, CodePages) {
  const int cases[][2] = {{DBCODE_GB, 936},       {DBCODE_BIG5, 950}, {DBCODE_EUCJIS, 932},
                          {DBCODE_SHIFTJIS, 932}, {DBCODE_KS, 949},   {0, 1252},
                          {3, 1252},              {-1, 1252},         {0x7FFFFFFF, 1252}};
  for (auto [coding, cp] : cases) EXPECT_EQ(Conv_CodePageOfCoding(coding), cp) << coding;
}

TEST(UnicodeTableValues, IndexOfTheGivenCoding) {
  // One character, 亜 / 啊-row first cell, in each coding: 94 x 15 cells in.
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_GB, 0xB0, 0xA1, 0xA1), 1410);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_KS, 0xB0, 0xA1, 0xA1), 1410);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_EUCJIS, 0xB0, 0xA1, 0xA1), 1410);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_SHIFTJIS, 0x88, 0x9F, 0), 1410);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_BIG5, 0xA4, 0xA1, 0xA1), 3 * 157 + 63);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_BIG5, 0xA4, 0x80, 0xA1), 90);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_GB, 0xB0, 0x41, 0xA1), 0);
  EXPECT_EQ(Conv_IndexOfCoding(5, 0xB0, 0xA1, 0xA1), 0);
  // Not the current coding's routine.
  int saved = SetDBCoding(DBCODE_BIG5);
  EXPECT_EQ(Conv_IndexOfCoding(DBCODE_GB, 0xB0, 0xA1, 0xA1), 1410);
  SetDBCoding(saved);
}

TEST(UnicodeTableValues, RangeTest) {
  struct Case {
    std::vector<unsigned short> units;
    int count, table;
  };
  const Case cases[] = {
      {{0x41, 0x42}, 2, 1},           {{0x41, 0x100}, 2, 0},  {{0x21FF}, 1, 0},
      {{0x2200}, 1, 1},               {{0x101, 0x2200}, 2, 1}, {{0x2200, 0x101}, 2, 1},
      {{0x101, 0x41, 0x4E2D}, 2, 0},  {{0xFF, 0xE9}, 2, 1},   {{0x101}, 0, 1},
      {{0x101}, -1, 1},
  };
  for (const Case &c : cases) {
    ExactBuffer<unsigned short> buf(c.units.size());
    for (std::size_t i = 0; i < c.units.size(); ++i) buf[i] = c.units[i];
    EXPECT_EQ(Conv_UseUnicodeTable(buf.data(), c.count), c.table) << c.units[0] << " " << c.count;
  }
}

TEST_F(UnicodeTableTest, SamePairTwiceKeepsOneView) {
  int views = MappedViews();
  ASSERT_EQ(views == -1 ? 0 : views, 0);
  ASSERT_EQ(Conv_SelectUnicodeTable(DBCODE_GB, 0), 1);
  const unsigned char *view = UnicodeTableMap.MapView;
  ASSERT_EQ(Conv_SelectUnicodeTable(DBCODE_GB, 0), 1);
  EXPECT_EQ(UnicodeTableMap.MapView, view);
  // The layout only: the checksum trailer after it is not read as entries.
  EXPECT_EQ(UnicodeTableMap.MapSize, 17672u);
  if (views >= 0) { EXPECT_EQ(MappedViews(), kViewsPerTable); }
  if (OpenHandles() >= 0) { EXPECT_LE(OpenHandles(), 1); }
}

// Alternating codings and directions: each change releases the table and
// maps the next; at no time is more than one table mapped, and releasing
// leaves nothing behind.
TEST_F(UnicodeTableTest, AlternatingRequestsMapOneTableAtATime) {
  const int sequence[][2] = {{DBCODE_GB, 0},       {DBCODE_GB, 1},       {DBCODE_BIG5, 1},
                             {DBCODE_EUCJIS, 0},   {DBCODE_SHIFTJIS, 0}, {DBCODE_EUCJIS, 0},
                             {DBCODE_SHIFTJIS, 1}, {DBCODE_KS, 1},       {DBCODE_KS, 0},
                             {DBCODE_GB, 0}};
  for (int round = 0; round < 50; ++round) {
    for (auto [coding, direction] : sequence) {
      ASSERT_EQ(Conv_SelectUnicodeTable(coding, direction), 1);
      EXPECT_EQ(UnicodeTableCoding, coding);
      EXPECT_EQ(UnicodeTableDirection, direction);
      EXPECT_EQ(UnicodeTableMap.MapOpen, 1);
      int views = MappedViews();
      if (views >= 0) { ASSERT_EQ(views, kViewsPerTable) << coding << " " << direction; }
      int handles = OpenHandles();
      if (handles >= 0) { ASSERT_EQ(handles, kHandlesPerTable) << coding << " " << direction; }
    }
  }
  Release();
  int views = MappedViews();
  if (views >= 0) { EXPECT_EQ(views, 0); }
  int handles = OpenHandles();
  if (handles >= 0) { EXPECT_EQ(handles, 0); }
}

TEST_F(UnicodeTableTest, CodingWithoutTagLeavesTheMappedTable) {
  ASSERT_EQ(Conv_SelectUnicodeTable(DBCODE_BIG5, 1), 1);
  const unsigned char *view = UnicodeTableMap.MapView;
  for (int coding : {0, 3, 0x12345, -1}) {
    EXPECT_EQ(Conv_SelectUnicodeTable(coding, 1), 0);
    EXPECT_EQ(UnicodeTableMap.MapView, view);
    EXPECT_EQ(UnicodeTableCoding, DBCODE_BIG5);
    EXPECT_EQ(UnicodeTableDirection, 1);
  }
}

// A file made in the current directory, which the path search looks in.
class ScratchFile {
 public:
  ScratchFile(const std::string &name, std::size_t size, unsigned char fill) : name_(name) {
    std::FILE *f = std::fopen(name.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    for (std::size_t i = 0; i < size; ++i) std::fputc(static_cast<int>(fill + i % 2), f);
    std::fclose(f);
  }
  ~ScratchFile() { std::remove(name_.c_str()); }

 private:
  std::string name_;
};

TEST_F(UnicodeTableTest, MissingFileFailsAndIsTriedAgain) {
  UnicodeTableRecord map = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(Conv_OpenUnicodeTable(&map, "QZTSTNEW.TAB"), 0);
  EXPECT_EQ(map.MapOpen, 0);
  EXPECT_EQ(map.MapHandle, nullptr);
  {
    ScratchFile file("QZTSTNEW.TAB", 64, 0x41);
    EXPECT_EQ(Conv_OpenUnicodeTable(&map, "QZTSTNEW.TAB"), 1);
    EXPECT_EQ(map.MapOpen, 1);
    EXPECT_EQ(map.MapSize, 64u);
    EXPECT_EQ(map.MapView[0], 0x41);
    Conv_CloseUnicodeTable(&map);
    EXPECT_EQ(map.MapOpen, 0);
    EXPECT_EQ(map.MapView, nullptr);
  }
  Conv_CloseUnicodeTable(nullptr);
}

TEST_F(UnicodeTableTest, EmptyFileIsNoTable) {
  ScratchFile file("QZTSTEMP.TAB", 0, 0);
  UnicodeTableRecord map = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(Conv_OpenUnicodeTable(&map, "QZTSTEMP.TAB"), 0);
  EXPECT_EQ(map.MapOpen, 0);
  EXPECT_EQ(map.MapHandle, nullptr);
}

// A short file stands in for the table of a pair; entries at or past its
// end give U+FFFD towards Unicode and "?" towards the coding.
void UseShortTable(const char *name, int coding, int direction) {
  Release();
  ASSERT_EQ(Conv_OpenUnicodeTable(&UnicodeTableMap, name), 1);
  UnicodeTableCoding = coding;
  UnicodeTableDirection = direction;
}

TEST_F(UnicodeTableTest, ShortFileToUnicode) {
  // Two and a half entries: 0x4241 twice, then one byte.
  ScratchFile file("QZTSTSH1.TAB", 5, 0x41);
  UseShortTable("QZTSTSH1.TAB", DBCODE_GB, 0);
  ExactBuffer<unsigned char> src{0xA1, 0xA1, 0xA1, 0xA2, 0xA1, 0xA3, 0xB0, 0xA1, 0x41};
  ExactBuffer<unsigned short> dst(8);
  EXPECT_EQ(DBCS2Unicode(DBCODE_GB, src.data(), src.isize(), dst.data(), 7), 5);
  const unsigned short want[] = {0x4241, 0x4241, 0xFFFD, 0xFFFD, 0x41, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[static_cast<std::size_t>(i)], want[i]) << i;
}

// The pair units kept for a coding's table serve a later mapping of the
// same bytes, and only that: a table rewritten between two mappings, with
// another coding's table mapped in between, gives its new units, through
// the pair table and the block loop alike (66 bytes of text: entry 0 32
// times, then entry 2).
TEST_F(UnicodeTableTest, KeptPairUnitsFollowTheTableBytes) {
  ExactBuffer<unsigned char> text(66);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = 0xA1;
  text[65] = 0xA3;
  ExactBuffer<unsigned char> big5{0xA4, 0x40};
  auto convert_after_another = [&](unsigned short entry0, unsigned short entry2) {
    ExactBuffer<unsigned short> other(2);
    EXPECT_EQ(DBCS2Unicode(DBCODE_BIG5, big5.data(), 2, other.data(), 1), 1);
    UseShortTable("QZTSTPU.TAB", DBCODE_GB, 0);
    ExactBuffer<unsigned short> units(34);
    ASSERT_EQ(DBCS2Unicode(DBCODE_GB, text.data(), text.isize(), units.data(), 33), 33);
    for (std::size_t i = 0; i < 32; ++i) ASSERT_EQ(units[i], entry0) << i;
    EXPECT_EQ(units[32], entry2);
    // Released before the file is removed: Windows keeps a mapped file.
    Release();
  };
  {
    ScratchFile file("QZTSTPU.TAB", 4, 0x41);  // two entries 0x4241
    convert_after_another(0x4241, 0xFFFD);
    convert_after_another(0x4241, 0xFFFD);
  }
  {
    ScratchFile file("QZTSTPU.TAB", 4, 0x61);  // the same size, entries 0x6261
    convert_after_another(0x6261, 0xFFFD);
  }
  {
    ScratchFile file("QZTSTPU.TAB", 6, 0x61);  // the same bytes and one entry more
    convert_after_another(0x6261, 0x6261);
  }
  {
    ScratchFile file("QZTSTPU.TAB", 1, 0x61);  // half an entry: none
    convert_after_another(0xFFFD, 0xFFFD);
  }
}

TEST_F(UnicodeTableTest, ShortFileFromUnicode) {
  // Entries up to 0x100 and one byte of entry 0x101.
  ScratchFile file("QZTSTSH2.TAB", 0x202 + 1, 0xB0);
  UseShortTable("QZTSTSH2.TAB", DBCODE_GB, 1);
  ExactBuffer<unsigned short> src{0x100, 0x101, 0x4E2D, 0xFFFF};
  ExactBuffer<unsigned char> dst(8 + 3);
  ASSERT_EQ(Unicode2DBCS(DBCODE_GB, src.data(), 4, dst.data(), 8), 5);
  const unsigned char want[] = {0xB0, 0xB1, '?', '?', '?', 0, DBCODE_GB, 0xFF};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[static_cast<std::size_t>(i)], want[i]) << i;
}

// The home directory of the second settings file, where a table that is
// not on the search path is looked for: a directory of 259 characters, as
// long as its buffer takes, is used; a longer one, which the buffer would
// cut, is refused rather than joined cut (here the cut path names a
// directory that holds the file). Linux only: under Wine the settings file
// lies in the Windows directory that the test programs share.
#if !defined(_WIN32)
TEST_F(UnicodeTableTest, HomeDirectoryIsUsedWholeOrNotAtAll) {
  namespace fs = std::filesystem;
  char temp[512];
  ASSERT_TRUE(qz::platform::testing::MakeTemporaryDirectory("qzhome", temp, sizeof temp));
  const fs::path root = temp;
  std::string home = (root / "h").string();
  while (home.size() < 259) home += home.size() % 50 == 0 ? '/' : 'd';
  home.back() = 'd';
  ASSERT_EQ(home.size(), 259u);
  fs::create_directories(home);
  {
    std::FILE *f = std::fopen((home + "/QZTSTHM.TAB").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ABCD", f);
    std::fclose(f);
  }
  const fs::path settings = root / "settings";
  fs::create_directories(settings);
  qz::platform::testing::SetEnvironmentValue("QZDBCS32_SETTINGS_DIR", settings.string().c_str());
  auto set_home = [&](const std::string &value) {
    std::FILE *f = std::fopen((settings / "DORVA.INI").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "[DORVA Options]\nHome Directory=%s\n", value.c_str());
    std::fclose(f);
  };
  UnicodeTableRecord map = {nullptr, nullptr, 0, 0};
  set_home(home);
  EXPECT_EQ(Conv_OpenUnicodeTable(&map, "QZTSTHM.TAB"), 1);
  EXPECT_EQ(map.MapSize, 4u);
  Conv_CloseUnicodeTable(&map);
  set_home(home + "/more");
  EXPECT_EQ(Conv_OpenUnicodeTable(&map, "QZTSTHM.TAB"), 0);
  EXPECT_EQ(map.MapOpen, 0);
  EXPECT_EQ(map.MapHandle, nullptr);
  qz::platform::testing::SetEnvironmentValue("QZDBCS32_SETTINGS_DIR", nullptr);
  fs::remove_all(root);
}
#endif

}  // namespace
