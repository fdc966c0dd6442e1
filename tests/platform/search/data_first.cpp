// The path search on Linux: the library's data directory comes before the
// current directory, so a table file left where a program runs never
// overrides the installed one; and a FIFO named like the GB/Big5 table
// where the loader looks first is passed over without blocking.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "qzdbcs32.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Messages;
void Record(const char *text, const char *caption, bool, bool) {
  Messages.push_back(std::string(caption) + ": " + text);
}

void CopyTable(const char *name, const fs::path &to) {
  fs::copy_file(fs::path(QZ_TEST_DATA_DIR) / name, to / name, fs::copy_options::overwrite_existing);
}

// A data directory of the program's tree and a current directory of its
// own, both emptied of what the test put there afterwards.
class SearchOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = QZ_SEARCH_DATA_DIR;
    fs::create_directories(data_);
    char dir[512];
    ASSERT_TRUE(qz::platform::testing::MakeTemporaryDirectory("qz-search-", dir, sizeof dir));
    base_ = dir;
    fs::create_directories(base_ / "cwd");
    fs::create_directories(base_ / "root");
    fs::create_directories(base_ / "settings");
    qz::platform::testing::SetEnvironmentValue("QZDBCS32_ROOT", (base_ / "root").string().c_str());
    qz::platform::testing::SetEnvironmentValue("QZDBCS32_SETTINGS_DIR",
                                               (base_ / "settings").string().c_str());
    qz::platform::testing::SetEnvironmentValue("PATH", "/nonexistent-qz-path");
    saved_cwd_ = fs::current_path();
    fs::current_path(base_ / "cwd");
    qz::platform::SetMessageSink(Record);
  }
  void TearDown() override {
    qz::platform::SetMessageSink(nullptr);
    fs::current_path(saved_cwd_);
    std::error_code ec;
    fs::remove_all(base_, ec);
    fs::remove_all(data_, ec);
  }
  fs::path data_, base_, saved_cwd_;
};

TEST_F(SearchOrder, DataDirectoryBeforeCurrentDirectory) {
  WriteFileBytes(data_ / "QZTSTORD.TAB", {1, 2});
  WriteFileBytes(base_ / "cwd" / "QZTSTORD.TAB", {3, 4});
  char found[512];
  ASSERT_GT(qz::platform::SearchFileOnPath("QZTSTORD.TAB", found, sizeof found), 0);
  EXPECT_EQ(fs::canonical(found), fs::canonical(data_ / "QZTSTORD.TAB"));
  // Without it in the data directory, the current directory is still
  // searched.
  fs::remove(data_ / "QZTSTORD.TAB");
  ASSERT_GT(qz::platform::SearchFileOnPath("QZTSTORD.TAB", found, sizeof found), 0);
  EXPECT_EQ(fs::canonical(found), fs::canonical(base_ / "cwd" / "QZTSTORD.TAB"));
}

TEST_F(SearchOrder, ZerosInTheCurrentDirectoryDoNotReplaceTheInstalledTables) {
  CopyTable("QZGB2UC.TAB", data_);
  CopyTable("QZB2G.TAB", data_);
  WriteFileBytes(base_ / "cwd" / "QZGB2UC.TAB", std::vector<unsigned char>(17704, 0));
  // QZB2G.TAB: a FIFO where the loader looks first (the root directory),
  // zeros in the current directory, the table in the data directory.
  std::string fifo = (base_ / "root" / "QZB2G.TAB").string();
  bool have_fifo = qz::platform::testing::MakeFifo(fifo.c_str());
  WriteFileBytes(base_ / "cwd" / "QZB2G.TAB", std::vector<unsigned char>(58080, 0));

  unsigned char gb[] = {0xB0, 0xA1, 0};
  unsigned short units[4] = {};
  ASSERT_EQ(DBCS2Unicode(DBCODE_GB, gb, 2, units, 3), 1);
  EXPECT_EQ(units[0], 0x554A);

  // 国 (B9FA) is 國 (B0EA) in Big5; zeros would give the white square.
  int lead = 0xB9, trail = 0xFA;
  EXPECT_EQ(Conv_GB_To_Big5_Char(&lead, &trail), 1);
  EXPECT_EQ(lead << 8 | trail, 0xB0EA);
  if (have_fifo) {
    int naming = 0;
    for (const std::string &m : Messages)
      if (m.find(fifo) != std::string::npos && m.find("not a regular file") != std::string::npos)
        ++naming;
    EXPECT_EQ(naming, 1);
  }
}

}  // namespace
