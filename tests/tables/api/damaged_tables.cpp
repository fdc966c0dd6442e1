// The conversion API over a table directory whose files are not what they
// seem: random bytes, zeros, a file cut short, another table under the
// name, a directory or a FIFO. qz_open refuses each with QZ_ERR_TABLE and
// a message that names the file; the good tables open.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "platform/testing.h"
#include "qzconv.h"

namespace fs = std::filesystem;

namespace {

// A directory of the tables of its own for each case: the API reads a
// table once per process and path.
class DamagedTables : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const fs::path &d : dirs_) fs::remove_all(d, ec);
  }
  fs::path NewDirectory() {
    // A prefix of its own for each: the API keeps what it read by path, and
    // a name may come back once its directory is gone (Windows).
    static int made = 0;
    const std::string prefix = "qz-damaged-" + std::to_string(++made) + "-";
    char dir[512];
    EXPECT_TRUE(qz::platform::testing::MakeTemporaryDirectory(prefix.c_str(), dir, sizeof dir));
    dirs_.emplace_back(dir);
    for (const auto &entry : fs::directory_iterator(QZ_TEST_DATA_DIR))
      if (entry.path().extension() == ".TAB")
        fs::copy_file(entry.path(), dirs_.back() / entry.path().filename());
    return dirs_.back();
  }
  // Opens from -> to over the tables of dir; the error on failure.
  static qz_converter *Open(const fs::path &dir, const char *from, const char *to,
                            qz_error *error) {
    qz_options options;
    qz_options_init(&options);
    const std::string d = dir.string();
    options.table_dir = d.c_str();
    return qz_open(from, to, &options, error);
  }
  std::vector<fs::path> dirs_;
};

TEST_F(DamagedTables, EachKindIsRefusedNamingTheFile) {
  qz_error error{};
  qz_converter *good = Open(NewDirectory(), "gbk", "utf-8", &error);
  ASSERT_NE(good, nullptr) << error.message;
  qz_close(good);

  std::mt19937 random(19);
  struct Damage {
    const char *what;
    void (*make)(const fs::path &file, std::mt19937 &random);
    const char *says;
  };
  const Damage damages[] = {
      {"random bytes",
       [](const fs::path &f, std::mt19937 &r) {
         std::vector<unsigned char> b(static_cast<std::size_t>(fs::file_size(f)));
         for (auto &c : b) c = static_cast<unsigned char>(r());
         WriteFileBytes(f, b);
       },
       "refused"},
      {"zeros", [](const fs::path &f, std::mt19937 &) { WriteFileBytes(f, std::vector<unsigned char>(static_cast<std::size_t>(fs::file_size(f)))); },
       "refused"},
      {"cut short",
       [](const fs::path &f, std::mt19937 &) {
         auto b = ReadFileBytes(f);
         b.resize(b.size() / 2);
         WriteFileBytes(f, b);
       },
       "refused"},
      {"one byte changed",
       [](const fs::path &f, std::mt19937 &) {
         auto b = ReadFileBytes(f);
         b[b.size() / 3] ^= 0x20;
         WriteFileBytes(f, b);
       },
       "checksum"},
      {"a directory",
       [](const fs::path &f, std::mt19937 &) {
         fs::remove(f);
         fs::create_directory(f);
       },
       "not a regular file"},
  };
  int refused = 0;
  for (const Damage &d : damages) {
    const fs::path dir = NewDirectory(), file = dir / "QZCVGBK.TAB";
    d.make(file, random);
    error = qz_error{};
    qz_converter *c = Open(dir, "gbk", "utf-8", &error);
    EXPECT_EQ(c, nullptr) << d.what;
    qz_close(c);
    EXPECT_EQ(error.result, QZ_ERR_TABLE) << d.what;
    const std::string message = error.message;
    // The file as the API names it: the directory given, then the name.
    EXPECT_NE(message.find(dir.string()), std::string::npos) << d.what << ": " << message;
    EXPECT_NE(message.find("QZCVGBK.TAB"), std::string::npos) << d.what << ": " << message;
    EXPECT_NE(message.find(d.says), std::string::npos) << d.what << ": " << message;
    refused += c == nullptr;
  }
  EXPECT_EQ(refused, 5);
}

TEST_F(DamagedTables, AnotherTableUnderTheNameIsRefused) {
  const fs::path dir = NewDirectory();
  fs::remove(dir / "QZCVGBK.TAB");
  fs::copy_file(dir / "QZCVGB.TAB", dir / "QZCVGBK.TAB");
  qz_error error{};
  EXPECT_EQ(Open(dir, "gbk", "utf-8", &error), nullptr);
  EXPECT_NE(std::string(error.message).find("another table"), std::string::npos) << error.message;
}

TEST_F(DamagedTables, FifoIsRefusedWithoutBlocking) {
  const fs::path dir = NewDirectory(), file = dir / "QZB2G.TAB";
  fs::remove(file);
  if (!qz::platform::testing::MakeFifo(file.string().c_str())) GTEST_SKIP() << "no FIFOs here";
  qz_error error{};
  qz_converter *c = Open(dir, "gb2312", "big5", &error);
  EXPECT_EQ(c, nullptr);
  qz_close(c);
  EXPECT_EQ(error.result, QZ_ERR_TABLE);
  EXPECT_NE(std::string(error.message).find("not a regular file"), std::string::npos) << error.message;
}

}  // namespace
