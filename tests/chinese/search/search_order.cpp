// Finding and loading the table file, each case in a fresh process: the
// load states, the once-only message and the failure are per process.
//
// Each child makes a sandbox: on Linux a temporary directory holding the
// root directory (QZDBCS32_ROOT), the settings directory
// (QZDBCS32_SETTINGS_DIR), the current directory and the only PATH entry;
// on Windows the same directories on drive C of the program's own Wine
// prefix, whose root and Windows directory the sandbox clears first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chinese/b2g_table.h"
#include "core/lifetime.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "qzdbcs32.h"
#include "exact_buffer.h"
#include "table_fixture.h"

using namespace qz;

namespace fs = std::filesystem;

namespace {

// Filled by Record in order of arrival. The threadsafe death test style runs the program anew for
// each child, so both variables start fresh there.
std::vector<std::string> Messages;
int Failures = 0;

// Flattens one message into a string, with the two flags as suffixes, so that a single comparison
// checks caption, text and flags together.
void Record(const char *text, const char *caption, bool owned, bool error_icon) {
  Messages.push_back(std::string(caption) + ": " + text + (owned ? " [owned]" : "") +
                     (error_icon ? " [error]" : ""));
}

// The parent sees a child's exit code and standard error, so a failure is printed and counted
// here, and Finish turns the count into the exit code. Execution goes on after a failed check, so
// one run can show several.
#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++Failures;                                                              \
    }                                                                          \
  } while (0)

// The expected strings have the form Record builds. The missing-file message carries both flags;
// the other two carry neither.
const char *const kMissing = "QZB2G.TAB Missing: Can not find this file in Kelmar or on Path! [owned] [error]";
const char *const kNoMemory = "DORVA Error: Not enough memory for GB<->BIG5!";
const char *const kShortRead = "DORVA: Error Reading Big5 -> Gb table";

// A random suffix of eight hex digits keeps children that run at the same time in separate
// directories.
std::string RandomName() {
  std::random_device rd;
  char buf[32];
  std::snprintf(buf, sizeof buf, "qz-chinese-%08x", static_cast<unsigned>(rd()));
  return buf;
}

// Must be constructed before the first conversion in a child, since the environment, current
// directory and message sink that the search depends on are set here. It is destroyed when the
// body returns, which is before Finish detaches the library.
struct Sandbox {
  fs::path base, root, settings, cwd, pathdir;

  Sandbox() {
#if defined(_WIN32)
    root = "C:\\";
    const char *windir = std::getenv("WINDIR");
    settings = windir ? windir : "C:\\windows";
    base = root / RandomName();
    // These places are shared by all children on Windows, so a file left by an earlier run would
    // be found ahead of the one under test.
    for (const char *f : {"QZB2G.TAB", "kelmar", "dorva"}) fs::remove_all(root / f);
    for (const char *f : {"Kelmar.INI", "DORVA.INI"}) fs::remove(settings / f);
    fs::create_directories(base);
#else
    base = fs::temp_directory_path() / RandomName();
    root = base / "root";
    settings = base / "settings";
    fs::create_directories(root);
    fs::create_directories(settings);
    qz::platform::testing::SetEnvironmentValue("QZDBCS32_ROOT", root.string().c_str());
    qz::platform::testing::SetEnvironmentValue("QZDBCS32_SETTINGS_DIR", settings.string().c_str());
#endif
    cwd = base / "cwd";
    pathdir = base / "pathdir";
    fs::create_directories(cwd);
    fs::create_directories(pathdir);
    fs::current_path(cwd);
#if defined(_WIN32)
    std::string path = pathdir.string() + ";C:\\windows\\system32;C:\\windows";
#else
    std::string path = pathdir.string();
#endif
    qz::platform::testing::SetEnvironmentValue("PATH", path.c_str());
    // Without a sink the messages would go to standard error and Messages would stay empty.
    qz::platform::SetMessageSink(Record);
  }
  // Moves out of base first, because Windows does not remove a directory that is some process's
  // current one. The error_code overloads keep a failed removal from throwing out of the
  // destructor.
  ~Sandbox() {
    std::error_code ec;
    fs::current_path(root, ec);
    fs::remove_all(base, ec);
#if defined(_WIN32)
    for (const char *f : {"QZB2G.TAB", "kelmar", "dorva"}) fs::remove_all(root / f, ec);
    for (const char *f : {"Kelmar.INI", "DORVA.INI"}) fs::remove(settings / f, ec);
#endif
  }
  // Writes a settings file into the settings directory.
  void Settings(const char *name, const std::string &content) const {
    // Binary mode keeps the line ends exactly as the test gives them. The temporary stream closes
    // at the end of the statement, so the file is complete before anything reads it.
    std::ofstream(settings / name, std::ios::binary) << content;
  }
};

// A table whose Big5 0xA440 gives gb and whose GB 0xB0A1 gives big5, so
// that a conversion tells which file was found.
TableImage Marked(int gb, int big5) {
  // The two marks lie at word 471 of the Big5 block, (0xA4 - 0xA1) * 157 + 0, and word 1410 of the
  // GB block, (0xB0 - 0xA1) * 94 + 0. All other words keep the substitutes.
  TableImage t;
  t.SetBig5(0xA440, gb);
  t.SetGB(0xB0A1, big5);
  return t;
}

// Returns 0 when the routine had no table to use. A result of -1 is not told apart from 1: the
// substitute then comes back as the code, 0xA1F5 here and 0xA1BC in GBToBig5.
int Big5ToGB(int lead, int trail) {
  int r = Conv_Big5_To_GB_Char(&lead, &trail);
  return r == 0 ? 0 : lead << 8 | trail;
}
int GBToBig5(int lead, int trail) {
  int r = Conv_GB_To_Big5_Char(&lead, &trail);
  return r == 0 ? 0 : lead << 8 | trail;
}

// Detaches before printing, so a message raised by the detach is listed too. It must end the
// process: a death test whose statement returns counts as failed.
void Finish() {
  Library_ProcessDetach();
  for (const auto &m : Messages) std::fprintf(stderr, "message: %s\n", m.c_str());
  std::exit(Failures == 0 ? 0 : 1);
}

// Runs body in a child process, which passes when no CHECK failed.
void InChild(const std::function<void()> &body) {
  // This style starts the program again and runs the test up to this statement, so the child does
  // not inherit load states or tables from the parent. The empty pattern accepts whatever the
  // child prints.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        Finish();
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Each location alone ---------------------------------------------

TEST(TableSearch, RootDirectoryAlone) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A1);
    CHECK(GBToBig5(0xB0, 0xA1) == 0xB0DA);
    CHECK(Messages.empty());
  });
}

struct HomeCase {
  const char *file, *content_format;
};

TEST(TableSearch, HomeDirectoryOfEachSettingsFile) {
  // Sections and keys match without regard to case, spaces are trimmed,
  // and the first section of the name counts.
  const char *const kelmar[] = {
      "[Settings]\r\nHome Directory=%s\r\n",
      "; comment\n[settings]\n  home directory  =  %s  \n",
      "[Other]\nHome Directory=nowhere\n[SETTINGS]\nHOME DIRECTORY=%s\n",
  };
  // Each settings file has its own section name: Settings in Kelmar.INI, DORVA Options in
  // DORVA.INI. The key is the same in both.
  const char *const dorva[] = {
      "[DORVA Options]\nHome Directory=%s\n",
      "[dorva options]\nhome Directory = %s\n",
  };
  struct Case {
    const char *file;
    const char *format;
  };
  std::vector<Case> cases;
  for (auto f : kelmar) cases.push_back({"Kelmar.INI", f});
  for (auto f : dorva) cases.push_back({"DORVA.INI", f});
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.format);
    InChild([&] {
      Sandbox s;
      fs::path home = s.base / "home";
      fs::create_directories(home);
      char content[512];
      // Every format has exactly one %s, which takes the home directory; a new case must keep to
      // that.
      std::snprintf(content, sizeof content, c.format, home.string().c_str());
      s.Settings(c.file, content);
      Marked(0xB0A2, 0xB0DB).Write((home / "QZB2G.TAB").string());
      CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A2);
      CHECK(Messages.empty());
    });
  }
}

// No settings file is written here, so the home directories fall back to kelmar and dorva under
// the root.
TEST(TableSearch, DefaultHomeDirectories) {
  for (const char *dir : {"kelmar", "dorva"}) {
    SCOPED_TRACE(dir);
    InChild([&] {
      Sandbox s;
      fs::create_directories(s.root / dir);
      Marked(0xB0A3, 0xB0DC).Write((s.root / dir / "QZB2G.TAB").string());
      CHECK(GBToBig5(0xB0, 0xA1) == 0xB0DC);
    });
  }
}

TEST(TableSearch, PathSearchAlone) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A4, 0xB0DD).Write((s.pathdir / "QZB2G.TAB").string());
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A4);
  });
}

// The current directory is not in the PATH value that Sandbox sets, yet the search covers it.
TEST(TableSearch, CurrentDirectoryIsOnThePath) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A5, 0xB0DE).Write((s.cwd / "QZB2G.TAB").string());
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A5);
  });
}

#if !defined(_WIN32)
// share/qzdbcs32 beside the directory of the program that holds the
// library (here linked in statically).
TEST(TableSearch, DataDirectoryBesideTheLibrary) {
  InChild([&] {
    Sandbox s;
    // For a program at X/bin/prog this is X/share/qzdbcs32.
    fs::path data = fs::canonical("/proc/self/exe").parent_path().parent_path() / "share" / "qzdbcs32";
    fs::create_directories(data);
    Marked(0xB0A6, 0xB0DF).Write((data / "QZB2G.TAB").string());
    // The result is kept and the directory removed before the check. It lies outside the sandbox,
    // whose destructor would leave it, and a table left there could be found by the other tests.
    int got = Big5ToGB(0xA4, 0x40);
    fs::remove_all(data.parent_path());
    CHECK(got == 0xB0A6);
  });
}
#endif

// ---- Order of the attempts -------------------------------------------

TEST(TableSearch, EarlierAttemptsWin) {
  // The marks rise in the expected order: root, the Kelmar.INI home, the DORVA.INI home, then
  // PATH. All four files exist at first, so each result names the earliest one left.
  InChild([&] {
    Sandbox s;
    fs::path kelmar = s.base / "k", dorva = s.base / "d";
    fs::create_directories(kelmar);
    fs::create_directories(dorva);
    s.Settings("Kelmar.INI", "[Settings]\nHome Directory=" + kelmar.string() + "\n");
    s.Settings("DORVA.INI", "[DORVA Options]\nHome Directory=" + dorva.string() + "\n");
    Marked(0xB1A1, 0).Write((s.root / "QZB2G.TAB").string());
    Marked(0xB1A2, 0).Write((kelmar / "QZB2G.TAB").string());
    Marked(0xB1A3, 0).Write((dorva / "QZB2G.TAB").string());
    Marked(0xB1A4, 0).Write((s.pathdir / "QZB2G.TAB").string());
    // Each load searches afresh: remove the winner before the next one.
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB1A1);
    fs::remove(s.root / "QZB2G.TAB");
    // A loaded table would go on serving conversions after its file is gone. Freeing it and
    // setting the state back to TABLE_NOT_TRIED makes the next call search again.
    Conv_FreeB2GTables();
    Big5ToGBState = TABLE_NOT_TRIED;
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB1A2);
    fs::remove(kelmar / "QZB2G.TAB");
    Conv_FreeB2GTables();
    Big5ToGBState = TABLE_NOT_TRIED;
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB1A3);
    fs::remove(dorva / "QZB2G.TAB");
    Conv_FreeB2GTables();
    Big5ToGBState = TABLE_NOT_TRIED;
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB1A4);
  });
}

// A value longer than the 260-byte buffer is cut to 259 characters; the
// joined path does not fit and that attempt fails, without harm.
TEST(TableSearch, SettingsValueTooLongForTheBuffer) {
  // Of 300 characters 259 come back, 259 just fill the buffer with the terminator, and 249 come
  // back whole. In each case the search must go on to the DORVA.INI home.
  for (std::size_t length : {300u, 259u, 249u}) {
    SCOPED_TRACE(length);
    InChild([&] {
      Sandbox s;
      s.Settings("Kelmar.INI", "[Settings]\nHome Directory=" + std::string(length, 'x') + "\n");
      fs::path dorva = s.base / "d";
      fs::create_directories(dorva);
      s.Settings("DORVA.INI", "[DORVA Options]\nHome Directory=" + dorva.string() + "\n");
      Marked(0xB2A1, 0).Write((dorva / "QZB2G.TAB").string());
      char value[260];
      int n = qz::platform::ReadSettingsValue("Kelmar.INI", "Settings", "Home Directory", "",
                                              value, 260);
      // CHECK prints the condition but not the values, so the count is printed separately.
      if (n != static_cast<int>(length < 259 ? length : 259)) std::fprintf(stderr, "n=%d\n", n);
      CHECK(n == static_cast<int>(length < 259 ? length : 259));
      CHECK(Big5ToGB(0xA4, 0x40) == 0xB2A1);
      CHECK(Messages.empty());
    });
  }
}

// The default is returned for a missing file, a missing key, and a key that stands in another
// section. Each Settings call replaces the whole file, and the next read must see the new content.
TEST(TableSearch, SettingsValueDefaults) {
  InChild([&] {
    Sandbox s;
    char value[260];
    qz::platform::ReadSettingsValue("Kelmar.INI", "Settings", "Home Directory", "\\kelmar", value, 260);
    CHECK(std::string(value) == "\\kelmar");
    s.Settings("Kelmar.INI", "[Settings]\nOther=1\n");
    qz::platform::ReadSettingsValue("Kelmar.INI", "Settings", "Home Directory", "\\kelmar", value, 260);
    CHECK(std::string(value) == "\\kelmar");
    s.Settings("Kelmar.INI", "[Elsewhere]\nHome Directory=x\n");
    qz::platform::ReadSettingsValue("Kelmar.INI", "Settings", "Home Directory", "\\kelmar", value, 260);
    CHECK(std::string(value) == "\\kelmar");
    s.Settings("Kelmar.INI", "[Settings]\nHome Directory=\"quoted dir\"\n");
    qz::platform::ReadSettingsValue("Kelmar.INI", "Settings", "Home Directory", "\\kelmar", value, 260);
    CHECK(std::string(value) == "quoted dir");
    // Four bytes hold three characters and the terminator, and the count leaves the terminator
    // out. The quotes go before the cut, so the result is quo and not a quote mark followed by qu.
    char small[4];
    int n = qz::platform::ReadSettingsValue("Kelmar.INI", "Settings", "Home Directory", "", small, 4);
    CHECK(n == 3);
    CHECK(std::string(small) == "quo");
  });
}

// ---- Load states and messages ----------------------------------------

TEST(TableLoad, MissingFileReportedOnceAndFinal) {
  InChild([&] {
    Sandbox s;
    CHECK(Big5ToGB(0xA4, 0x40) == 0);
    CHECK(Messages.size() == 1 && Messages[0] == kMissing);
    CHECK(Big5ToGBState == TABLE_FAILED);
    // The other direction searches again and says nothing.
    ExactBuffer<> text{0xB0, 0xA1, 0x00};
    // Without a table the string routines return -1, where the character routines return 0, and
    // the text stays as it was.
    CHECK(Conv_GB_To_Big5_Str(text.data(), text.data() + 2) == -1);
    CHECK(text[0] == 0xB0 && text[1] == 0xA1);
    CHECK(Messages.size() == 1);
    // A file put in place afterwards is not picked up.
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    // Both directions have failed by now, and a failed state is final: the file just written would
    // satisfy either of them if they searched again.
    CHECK(Big5ToGB(0xA4, 0x40) == 0);
    CHECK(GBToBig5(0xB0, 0xA1) == 0);
    CHECK(Conv_Big5_To_GB_Str(text.data(), text.data() + 2) == -1);
    CHECK(Messages.size() == 1);
  });
}

// The GB direction fails before the file exists and stays failed, while the Big5 direction, not
// tried until later, loads the same file. One direction's failure must not settle the other's
// state.
TEST(TableLoad, EachDirectionSearchesForItself) {
  InChild([&] {
    Sandbox s;
    CHECK(GBToBig5(0xB0, 0xA1) == 0);
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A1);
    CHECK(GBToBig5(0xB0, 0xA1) == 0);
    CHECK(Messages.size() == 1);
  });
}

TEST(TableLoad, LoadedOncePerDirection) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A1);
    // The pointer is kept to show that the second conversion uses the same table in memory, with
    // the file already removed.
    const std::uint16_t *table = Big5ToGBTable;
    CHECK(GBToBig5Block == nullptr);  // the other direction is not read
    fs::remove(s.root / "QZB2G.TAB");
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A1);
    CHECK(Big5ToGBTable == table);
    // This direction was not loaded while the file existed, so its first search comes now and
    // fails, which gives the first message of the process.
    CHECK(GBToBig5(0xB0, 0xA1) == 0);
    CHECK(Messages.size() == 1 && Messages[0] == kMissing);
    // Finish detaches once more after the body, so a second detach must be harmless.
    Library_ProcessDetach();
    CHECK(Big5ToGBTable == nullptr);
  });
}

// Codes are stored less 0x3F3F, modulo 0x10000: 0x937C + 0x3F3F = 0xD2BB and 0x6501 + 0x3F3F =
// 0xA440. A stored zero is thus the code 0x3F3F. In the GB block a stored value below 0x100 is the
// number of a candidate entry and takes no bias.
TEST(TableLoad, BiasesAsStored) {
  InChild([&] {
    Sandbox s;
    TableImage t;
    t.SetBig5Stored(0, 0x0000);                           // Big5 0xA140
    t.SetBig5Stored(TableImage::Big5Word(0xA440), 0x937C);  // gives 0xD2BB
    t.SetGBStored(TableImage::GBWord(0xB0A1), 0x0005);     // entry 5
    t.SetGBStored(TableImage::GBWord(0xB0A2), 0x6501);     // gives 0xA440
    t.Write((s.root / "QZB2G.TAB").string());
    CHECK(Big5ToGB(0xA1, 0x40) == 0x3F3F);
    CHECK(Big5ToGB(0xA4, 0x40) == 0xD2BB);
    CHECK(GBToBig5(0xB0, 0xA2) == 0xA440);
    // GB 0xB0A1 is word 1410, at byte 2820 of the block. Entry 5 must still be 5 after loading,
    // low byte first; with the bias added it would read as the code 0x3F44.
    const unsigned char *w = GBToBig5Block + 2 * TableImage::GBWord(0xB0A1);
    CHECK(w[0] == 5 && w[1] == 0);
  });
}

TEST(TableLoad, ShortBig5Block) {
  InChild([&] {
    Sandbox s;
    TableImage t = Marked(0xB0A1, 0xB0DA);
    // Only the first 100 words of the block are in the file.
    t.Write((s.root / "QZB2G.TAB").string(), TableImage::kB2GAt + 200);
    // Big5 0xA140 is word 0, inside the 100 words written, while 0xA440 is word 471, past them.
    // Both give 0xA1F5, but the second must come from the loader's filling, since zeros left there
    // would give 0x3F3F.
    CHECK(Big5ToGB(0xA1, 0x40) == 0xA1F5);  // read: the substitute as written
    CHECK(Big5ToGB(0xA4, 0x40) == 0xA1F5);  // not read: the substitute
    CHECK(Big5ToGBState == TABLE_LOADED);
    CHECK(Messages.size() == 1 && Messages[0] == kShortRead);
    // The GB block lies before the Big5 block in the file and is complete, so this direction loads
    // without a message.
    CHECK(GBToBig5(0xB0, 0xA1) == 0xB0DA);
    CHECK(Messages.size() == 1);
  });
}

TEST(TableLoad, OffsetPastTheEndAndTinyFiles) {
  // The sizes give an empty file, one that ends between the two bytes of the offset at 126, and
  // one with the whole header and five and a half GB words. In the last the offset can be read,
  // but 0xFFFF points far past the end.
  for (std::size_t size : {std::size_t{0}, std::size_t{127}, std::size_t{128 + 11}}) {
    SCOPED_TRACE(size);
    InChild([&] {
      Sandbox s;
      TableImage t = Marked(0xB0A1, 0xB0DA);
      t.SetBig5BlockOffset(0xFFFF);
      t.Write((s.root / "QZB2G.TAB").string(), size);
      CHECK(Big5ToGB(0xA4, 0x40) == 0xA1F5);
      CHECK(Messages.size() == 1 && Messages[0] == kShortRead);
      // GB to Big5: nothing is reported; what is missing is the substitute.
      CHECK(GBToBig5(0xB0, 0xA1) == 0xA1BC);
      // The pairs are words 1410 and 5164 of the GB block, both beyond what even the longest of
      // these files holds.
      ExactBuffer<> text{0xB0, 0xA1, 0xD7, 0xF9, 0x00};
      CHECK(Conv_GB_To_Big5_Str(text.data(), text.data() + 4) == 1);
      CHECK(text[0] == 0xA1 && text[1] == 0xBC && text[2] == 0xA1 && text[3] == 0xBC);
      CHECK(Messages.size() == 1);
    });
  }
}

// Takes the place of the table allocator through B2GAllocate, so that each load fails although the
// file is there.
void *NoMemory(std::size_t) { return nullptr; }

TEST(TableLoad, NoMemory) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    B2GAllocate = NoMemory;
    // The call whose load failed reads its one character from the file.
    CHECK(Big5ToGB(0xA4, 0x40) == 0xB0A1);
    CHECK(Messages.size() == 1 && Messages[0] == kNoMemory);
    // Reading from the file serves just the call that met the failure; from then on the state is
    // failed and the result is 0.
    CHECK(Big5ToGB(0xA4, 0x40) == 0);
    // GB to Big5 has no such path; each direction reports once.
    CHECK(GBToBig5(0xB0, 0xA1) == 0);
    CHECK(Messages.size() == 2 && Messages[1] == kNoMemory);
    CHECK(GBToBig5(0xB0, 0xA1) == 0);
    ExactBuffer<> text{0xB0, 0xA1, 0x00};
    // The string routines have no fallback to the file either; both return -1 and add no message.
    CHECK(Conv_GB_To_Big5_Str(text.data(), text.data() + 2) == -1);
    CHECK(Conv_Big5_To_GB_Str(text.data(), text.data() + 2) == -1);
    CHECK(Messages.size() == 2);
  });
}

TEST(TableLoad, NoMemoryOutOfRangeCharacter) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    B2GAllocate = NoMemory;
    // The range check must come before the read from the file: by the layout's formula 0x4141
    // would be word -15071, ahead of the block and even of the file's start.
    int lead = 0x41, trail = 0x41;
    CHECK(Conv_Big5_To_GB_Char(&lead, &trail) == -1);
    CHECK(lead == 0xA1 && trail == 0xF5);
  });
}

// With begin equal to end there is nothing to convert, yet the call loads its table and returns 1.
// The other direction stays untried.
TEST(TableLoad, StringLoadsEvenForEmptyRange) {
  InChild([&] {
    Sandbox s;
    Marked(0xB0A1, 0xB0DA).Write((s.root / "QZB2G.TAB").string());
    ExactBuffer<> text{0x41};
    CHECK(Conv_Big5_To_GB_Str(text.data(), text.data()) == 1);
    CHECK(Big5ToGBState == TABLE_LOADED);
    CHECK(GBToBig5State == TABLE_NOT_TRIED);
  });
}

#if !defined(_WIN32)
// Without a sink, a message is one line "caption: text" on standard error.
TEST(TableLoad, MessageOnStandardError) {
  // Calls EXPECT_EXIT directly because InChild accepts any output. Sandbox installs Record, so the
  // sink is cleared after it. The anchored pattern must match all of standard error, which also
  // shows that the second direction's failure adds no line.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Sandbox s;
        qz::platform::SetMessageSink(nullptr);
        int lead = 0xA4;
        int trail = 0x40;
        Conv_Big5_To_GB_Char(&lead, &trail);
        Conv_GB_To_Big5_Char(&lead, &trail);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^QZB2G\\.TAB Missing: Can not find this file in Kelmar or on Path!\n$");
}
#endif

}  // namespace
