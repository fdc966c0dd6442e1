// The checksum trailer of the table files: the committed tables carry a
// good one (written by the Python generators, checked here by the C++
// side), and every kind of damage is refused with a message that names
// the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "platform/testing.h"
#include "qzdbcs32.h"
#include "tables/table_file.h"

namespace fs = std::filesystem;
using qz::tables::TableCheck;

namespace {

const fs::path kData = QZ_TEST_DATA_DIR;

struct TableSize {
  const char *name;
  std::size_t layout;  // the bytes the fixed routines read
};
const TableSize kTables[] = {
    {"QZB2G.TAB", 128 + 2 * 28960}, {"QZGB2UC.TAB", 2 * 94 * 94},  {"QZKS2UC.TAB", 2 * 94 * 94},
    {"QZB52UC.TAB", 2 * 94 * 157},  {"QZJS2UC.TAB", 2 * 60 * 188}, {"QZUC2GB.TAB", 131072},
    {"QZUC2B5.TAB", 131072},        {"QZUC2JS.TAB", 131072},       {"QZUC2KS.TAB", 131072},
};

TEST(TableTrailer, Crc32CheckValue) {
  // The standard check value of CRC-32, and the same continued in parts.
  const unsigned char text[] = "123456789";
  EXPECT_EQ(qz::tables::Crc32(text, 9), 0xCBF43926u);
  EXPECT_EQ(qz::tables::Crc32(text + 4, 5, qz::tables::Crc32(text, 4)), 0xCBF43926u);
  EXPECT_EQ(qz::tables::Crc32(text, 0), 0u);
  const unsigned char fox[] = "The quick brown fox jumps over the lazy dog";  // zlib.crc32's value
  EXPECT_EQ(qz::tables::Crc32(fox, sizeof fox - 1), 0x414FA339u);
}

TEST(TableTrailer, Crc32OfEveryLengthAndAlignmentIsTheBitwiseOne) {
  // Eight bytes a step, and the folds of 64 and 16 bytes where the CPU
  // multiplies carry-less, must give what the polynomial gives bit by bit,
  // on every length around the steps (the folds from 64 bytes on, the
  // bytes after the last 16 by the tables) and at every alignment, and
  // the same when the checksum is carried on from a first part.
  auto bitwise = [](const unsigned char *p, std::size_t n, std::uint32_t crc = 0) {
    std::uint32_t c = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  std::vector<unsigned char> bytes(4096 + 16);
  std::uint32_t x = 12345;
  for (auto &b : bytes) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
  std::vector<std::size_t> lengths = {1000, 4095, 4096};
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t offset = 0; offset < 16; ++offset)
    for (std::size_t n : lengths)
      EXPECT_EQ(qz::tables::Crc32(bytes.data() + offset, n), bitwise(bytes.data() + offset, n))
          << "offset " << offset << ", length " << n;
  for (std::size_t first : {1, 15, 64, 100, 1000})
    for (std::size_t second : {0, 63, 64, 65, 200, 3000})
      EXPECT_EQ(qz::tables::Crc32(bytes.data() + first, second, qz::tables::Crc32(bytes.data(), first)),
                bitwise(bytes.data() + first, second, bitwise(bytes.data(), first)))
          << first << " then " << second;
  // Bytes of all ones and all zeros (the folds' carries at their widest).
  for (int fill : {0x00, 0xFF}) {
    std::vector<unsigned char> same(777, static_cast<unsigned char>(fill));
    EXPECT_EQ(qz::tables::Crc32(same.data(), same.size()), bitwise(same.data(), same.size())) << fill;
  }
}

TEST(TableTrailer, CommittedTablesCarryAGoodTrailerAfterTheirLayout) {
  for (const TableSize &t : kTables) {
    auto bytes = ReadFileBytes(kData / t.name);
    ASSERT_EQ(bytes.size(), t.layout + qz::tables::kTrailerBytes) << t.name;
    std::size_t content = 0;
    EXPECT_EQ(qz::tables::CheckTable(bytes.data(), bytes.size(), t.name, &content),
              TableCheck::kGood)
        << t.name;
    EXPECT_EQ(content, t.layout) << t.name;
    // The generator's trailer is the one this side makes.
    auto trailer = qz::tables::MakeTrailer(bytes.data(), t.layout, t.name);
    EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), bytes.begin() + static_cast<long>(t.layout)))
        << t.name;
  }
}

TEST(TableTrailer, DamageOfEveryKindIsRefused) {
  const auto good = ReadFileBytes(kData / "QZUC2GB.TAB");
  std::mt19937 random(19);
  std::vector<unsigned char> noise(good.size());
  for (auto &b : noise) b = static_cast<unsigned char>(random());
  auto flipped = good;
  flipped[0x4E2D * 2] ^= 0x01;
  auto cut1 = good;
  cut1.pop_back();
  auto cut_content = std::vector<unsigned char>(good.begin(), good.begin() + 65536);
  auto grown = good;
  grown.push_back(0);
  auto bad_length = good;
  bad_length[good.size() - qz::tables::kTrailerBytes + 8] ^= 0x10;
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    const char *name;
    TableCheck want;
  };
  const Case cases[] = {
      {"good", good, "QZUC2GB.TAB", TableCheck::kGood},
      {"name in another case", good, "qzuc2gb.tab", TableCheck::kGood},
      {"name with a directory", good, "/x/QZUC2GB.TAB", TableCheck::kGood},
      {"any name", good, nullptr, TableCheck::kGood},
      {"random bytes", noise, "QZUC2GB.TAB", TableCheck::kNoTrailer},
      {"zeros", std::vector<unsigned char>(good.size()), "QZUC2GB.TAB", TableCheck::kNoTrailer},
      {"the layout without trailer", std::vector<unsigned char>(good.begin(), good.end() - 32),
       "QZUC2GB.TAB", TableCheck::kNoTrailer},
      {"one bit changed", flipped, "QZUC2GB.TAB", TableCheck::kWrongChecksum},
      {"last byte cut", cut1, "QZUC2GB.TAB", TableCheck::kNoTrailer},
      {"half cut", cut_content, "QZUC2GB.TAB", TableCheck::kNoTrailer},
      {"a byte appended", grown, "QZUC2GB.TAB", TableCheck::kNoTrailer},
      {"length field changed", bad_length, "QZUC2GB.TAB", TableCheck::kWrongLength},
      {"another table under this name", ReadFileBytes(kData / "QZUC2B5.TAB"), "QZUC2GB.TAB",
       TableCheck::kOtherTable},
      {"a prefix of the name", good, "QZUC2G", TableCheck::kOtherTable},
      {"empty", {}, "QZUC2GB.TAB", TableCheck::kNoTrailer},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(qz::tables::CheckTable(c.bytes.data(), c.bytes.size(), c.name), c.want) << c.what;
    if (c.want != TableCheck::kGood) {
      EXPECT_STRNE(qz::tables::DescribeCheck(c.want), "") << c.what;
    }
  }
}

// The fixed routines read a table with a trailer as one without: an entry
// past the layout is no entry (U+FFFD), never bytes of the trailer. GB and
// KS FE FF index entry 94 x 94, the first past the layout.
TEST(TableTrailer, FixedRoutinesStopAtTheLayout) {
  for (int coding : {DBCODE_GB, DBCODE_KS}) {
    unsigned char pair[] = {0xFE, 0xFF, 0};
    unsigned short units[3] = {1, 1, 1};
    ASSERT_GE(DBCS2Unicode(coding, pair, 2, units, 2), 1) << coding;
    EXPECT_EQ(units[0], 0xFFFD) << coding;
    EXPECT_EQ(qz::tables::LayoutSize(nullptr, 0), 0u);
  }
  auto bytes = ReadFileBytes(kData / "QZGB2UC.TAB");
  EXPECT_EQ(qz::tables::LayoutSize(bytes.data(), bytes.size()), 17672u);
  EXPECT_EQ(qz::tables::LayoutSize(bytes.data(), 17672u), 17672u);
}

class TableLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[512];
    ASSERT_TRUE(qz::platform::testing::MakeTemporaryDirectory("qz-tables-", dir, sizeof dir));
    dir_ = dir;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Loads name from the scratch directory; the message on failure.
  bool Load(const char *name, std::vector<unsigned char> *content, std::string *message) {
    return qz::tables::LoadCheckedTableFrom(dir_.string(), name, content, message);
  }
  fs::path dir_;
};

TEST_F(TableLoad, GoodTableGivesItsLayout) {
  auto bytes = ReadFileBytes(kData / "QZGB2UC.TAB");
  WriteFileBytes(dir_ / "QZGB2UC.TAB", bytes);
  std::vector<unsigned char> content;
  std::string message = "x";
  ASSERT_TRUE(Load("QZGB2UC.TAB", &content, &message)) << message;
  EXPECT_EQ(message, "");
  ASSERT_EQ(content.size(), bytes.size() - qz::tables::kTrailerBytes);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes.begin()));
}

TEST_F(TableLoad, RefusalsNameTheFileAndSayWhy) {
  std::mt19937 random(12);
  std::vector<unsigned char> noise(17704);
  for (auto &b : noise) b = static_cast<unsigned char>(random());
  WriteFileBytes(dir_ / "QZGB2UC.TAB", noise);
  WriteFileBytes(dir_ / "QZKS2UC.TAB", ReadFileBytes(kData / "QZGB2UC.TAB"));
  auto truncated = ReadFileBytes(kData / "QZB2G.TAB");
  truncated.resize(30000);
  WriteFileBytes(dir_ / "QZB2G.TAB", truncated);
  fs::create_directory(dir_ / "QZUC2GB.TAB");
  struct Case {
    const char *name, *says;
  };
  const Case cases[] = {
      {"QZGB2UC.TAB", "refused (no checksum trailer"},
      {"QZKS2UC.TAB", "refused (it holds another table"},
      {"QZB2G.TAB", "refused (no checksum trailer"},
      {"QZUC2GB.TAB", "is not a regular file"},
      {"QZUC2KS.TAB", "cannot be opened"},
  };
  for (const Case &c : cases) {
    std::vector<unsigned char> content{1, 2, 3};
    std::string message;
    EXPECT_FALSE(Load(c.name, &content, &message)) << c.name;
    EXPECT_TRUE(content.empty()) << c.name;
    EXPECT_NE(message.find(dir_.string()), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(c.name) + "'"), std::string::npos) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

TEST_F(TableLoad, FifoNamedLikeATableIsRefusedWithoutBlocking) {
  fs::path fifo = dir_ / "QZUC2JS.TAB";
  if (!qz::platform::testing::MakeFifo(fifo.string().c_str())) GTEST_SKIP() << "no FIFOs here";
  std::vector<unsigned char> content;
  std::string message;
  // Blocking here would hang the test until its time-out.
  EXPECT_FALSE(Load("QZUC2JS.TAB", &content, &message));
  EXPECT_NE(message.find("is not a regular file"), std::string::npos) << message;
}

}  // namespace
