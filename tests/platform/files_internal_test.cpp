// Table files that are not what they seem: a FIFO, a device or a
// directory bearing a table's name is passed over (without blocking, with
// a message) and a table file truncated or rewritten in place while in
// use changes nothing the library reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

namespace fs = std::filesystem;
using namespace qz;

namespace {

std::vector<std::string> Messages;
void Record(const char *text, const char *caption, bool, bool) {
  Messages.push_back(std::string(caption) + ": " + text);
}

class OddFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[512];
    ASSERT_TRUE(qz::platform::testing::MakeTemporaryDirectory("qz-oddfiles-", dir, sizeof dir));
    dir_ = dir;
    Messages.clear();
    qz::platform::SetMessageSink(Record);
  }
  void TearDown() override {
    qz::platform::SetMessageSink(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Path(const char *name) const { return (dir_ / name).string(); }
  // How many messages name path.
  static int MessagesNaming(const std::string &path) {
    int n = 0;
    for (const std::string &m : Messages)
      if (m.find(path) != std::string::npos && m.find("not a regular file") != std::string::npos) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(OddFiles, DirectoryIsNoFile) {
  fs::create_directory(dir_ / "QZTSTDIR.TAB");
  std::string path = Path("QZTSTDIR.TAB");
  EXPECT_EQ(qz::platform::OpenFileForReading(path.c_str()), nullptr);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(qz::platform::ReadRegularFile(path.c_str(), 1 << 20, &bytes),
            qz::platform::FileReadResult::kNotRegular);
  EXPECT_EQ(qz::platform::CreateNamedMappingOfFile(path.c_str(), "QZTSTDIR.TAB"), nullptr);
  EXPECT_TRUE(qz::platform::IsSpecialFile(path.c_str()));
}

TEST_F(OddFiles, FifoIsPassedOverWithoutBlocking) {
  std::string path = Path("QZTSTFIF.TAB");
  if (!qz::platform::testing::MakeFifo(path.c_str())) GTEST_SKIP() << "no FIFOs here";
  // Each of these would wait for ever for a writer if it opened the FIFO
  // the ordinary way.
  EXPECT_EQ(qz::platform::OpenFileForReading(path.c_str()), nullptr);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(qz::platform::ReadRegularFile(path.c_str(), 1 << 20, &bytes),
            qz::platform::FileReadResult::kNotRegular);
  EXPECT_EQ(qz::platform::CreateNamedMappingOfFile(path.c_str(), "QZTSTFIF.TAB"), nullptr);
  EXPECT_TRUE(qz::platform::IsSpecialFile(path.c_str()));
  // Said once, however often it is met.
  EXPECT_EQ(MessagesNaming(path), 1);
}

TEST_F(OddFiles, DeviceIsPassedOver) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
  // /dev/zero read as a table would give endless zeros.
  EXPECT_EQ(qz::platform::OpenFileForReading("/dev/zero"), nullptr);
  std::vector<unsigned char> bytes;
  EXPECT_EQ(qz::platform::ReadRegularFile("/dev/zero", 1 << 20, &bytes),
            qz::platform::FileReadResult::kNotRegular);
  EXPECT_EQ(qz::platform::CreateNamedMappingOfFile("/dev/zero", "QZTSTDEV.TAB"), nullptr);
}

TEST_F(OddFiles, SearchGoesOnPastAFifoAndADirectory) {
  // A FIFO and a directory in the current directory, the file itself in
  // a directory of PATH.
  fs::path cwd = dir_ / "cwd", pathdir = dir_ / "pathdir";
  fs::create_directories(cwd);
  fs::create_directories(pathdir);
  if (!qz::platform::testing::MakeFifo((cwd / "QZTSTSRF.TAB").string().c_str()))
    GTEST_SKIP() << "no FIFOs here";
  fs::create_directory(cwd / "QZTSTSRD.TAB");
  WriteFileBytes(pathdir / "QZTSTSRF.TAB", {1, 2});
  WriteFileBytes(pathdir / "QZTSTSRD.TAB", {3, 4});
  const char *old_path = std::getenv("PATH");
  std::string saved = old_path == nullptr ? "" : old_path;
  fs::path saved_cwd = fs::current_path();
  fs::current_path(cwd);
  qz::platform::testing::SetEnvironmentValue("PATH", pathdir.string().c_str());
  char found[512];
  int n = qz::platform::SearchFileOnPath("QZTSTSRF.TAB", found, sizeof found);
  std::string fifo_found = n > 0 ? std::string(found) : std::string();
  n = qz::platform::SearchFileOnPath("QZTSTSRD.TAB", found, sizeof found);
  std::string dir_found = n > 0 ? std::string(found) : std::string();
  fs::current_path(saved_cwd);
  qz::platform::testing::SetEnvironmentValue("PATH", saved.c_str());
  EXPECT_EQ(fs::path(fifo_found), pathdir / "QZTSTSRF.TAB");
  EXPECT_EQ(fs::path(dir_found), pathdir / "QZTSTSRD.TAB");
  EXPECT_EQ(MessagesNaming("QZTSTSRF.TAB"), 1);
  EXPECT_EQ(MessagesNaming("QZTSTSRD.TAB"), 1);
}

// Every GB pair through the table in use, against the table's entries.
void ExpectAllPairs(const std::vector<unsigned char> &table) {
  std::vector<unsigned char> all;
  for (int lead = 0xA1; lead <= 0xFE; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      all.push_back(static_cast<unsigned char>(lead));
      all.push_back(static_cast<unsigned char>(trail));
    }
  std::vector<unsigned short> units(all.size() / 2 + 1);
  ASSERT_EQ(DBCS2Unicode(DBCODE_GB, all.data(), static_cast<int>(all.size()), units.data(),
                         static_cast<int>(units.size())),
            static_cast<int>(all.size() / 2));
  for (std::size_t i = 0; i < all.size() / 2; ++i)
    ASSERT_EQ(units[i], table[2 * i] | table[2 * i + 1] << 8) << i;
}

// What cp or a reinstall over a running program does: the file in use is
// cut to nothing and written anew. With a mapping of the file the next
// read past the new end would kill the process (SIGBUS).
TEST_F(OddFiles, TableTruncatedInPlaceWhileInUse) {
  auto table = ReadFileBytes(fs::path(QZ_TEST_DATA_DIR) / "QZGB2UC.TAB");
  fs::path file = dir_ / "QZTSTTRU.TAB";
  WriteFileBytes(file, table);
  // Found by the path search in the current directory, as a table is.
  fs::path saved_cwd = fs::current_path();
  fs::current_path(dir_);
  Conv_CloseUnicodeTable(&UnicodeTableMap);
  bool opened = Conv_OpenUnicodeTable(&UnicodeTableMap, "QZTSTTRU.TAB") == 1;
  fs::current_path(saved_cwd);
  ASSERT_TRUE(opened);
  UnicodeTableCoding = DBCODE_GB;
  UnicodeTableDirection = CODING_TO_UNICODE;
  std::error_code ec;
  fs::resize_file(file, 0, ec);
  if (!ec) {
    ExpectAllPairs(table);
    // Written again in place, shorter and with other content.
    WriteFileBytes(file, std::vector<unsigned char>(100, 0));
    ExpectAllPairs(table);
  }
  Conv_CloseUnicodeTable(&UnicodeTableMap);
  UnicodeTableCoding = 0;
  UnicodeTableDirection = -1;
  // Windows refuses to cut a file while a view of it is mapped: safe too.
  if (ec) GTEST_SKIP() << "the system refuses to truncate a table in use: " << ec.message();
}

}  // namespace
