// Finding, loading and freeing the GB/Big5 table file.
#include "chinese/b2g_table.h"

#include <cstdlib>
#include <cstring>

#include "chinese/b2g_choice.h"
#include "core/join_path.h"
#include "platform/platform.h"
#include "qzdbcs32.h"

namespace qz {

std::uint16_t *Big5ToGBTable = nullptr;
unsigned char *GBToBig5Block = nullptr;
signed char Big5ToGBState = TABLE_NOT_TRIED;
signed char GBToBig5State = TABLE_NOT_TRIED;
int B2GMissingShown = 0;

namespace {

void *HeapAllocate(std::size_t size) { return std::malloc(size); }

constexpr int B2G_PATH_SIZE = 260;

// The home directory named by a settings file, or its default.
std::FILE *OpenInHome(char *path, char *value, const char *file, const char *section,
                      const char *fallback, const char *name) {
  qz::platform::ReadSettingsValue(file, section, "Home Directory", fallback, value, B2G_PATH_SIZE);
  if (!JoinPath(path, B2G_PATH_SIZE, value, name)) return nullptr;
  return qz::platform::OpenFileForReading(path);
}

// Reads the Big5-to-GB block into table. Words the file does not hold
// are the GB substitute. True when all 14480 words were read.
bool ReadBig5ToGB(std::FILE *file, std::uint16_t *table) {
  unsigned char *bytes = reinterpret_cast<unsigned char *>(table);
  std::size_t got = 0;
  long offset = 0;
  if (Conv_ReadB2GOffset(file, &offset) && std::fseek(file, offset, SEEK_SET) == 0)
    got = std::fread(bytes, 2, B2G_WORDS, file);
  for (std::size_t i = 0; i < static_cast<std::size_t>(B2G_WORDS); ++i) {
    std::uint16_t stored = i < got ? Load16LE(bytes + 2 * i) : static_cast<std::uint16_t>(GB_SUBSTITUTE - B2G_BIAS);
    table[i] = static_cast<std::uint16_t>(stored + B2G_BIAS);
  }
  return got == static_cast<std::size_t>(B2G_WORDS);
}

// Reads the GB-to-Big5 block. A file that ends early leaves the rest of
// the main table as the Big5 substitute and the rest of the entry offsets
// and candidates zero (empty entries).
void ReadGBToBig5(std::FILE *file, unsigned char *block) {
  std::memset(block, 0, B2G_BLOCK_BYTES);
  std::size_t got = 0;
  if (std::fseek(file, G2B_BLOCK_POSITION, SEEK_SET) == 0)
    got = std::fread(block, 1, B2G_BLOCK_BYTES, file);
  for (std::size_t i = 0; i < static_cast<std::size_t>(G2B_MAIN_WORDS); ++i) {
    unsigned char *p = block + 2 * i;
    if (2 * i + 2 > got) {
      Store16LE(p, BIG5_SUBSTITUTE);
      continue;
    }
    std::uint16_t v = Load16LE(p);
    if (v > 0xFF) Store16LE(p, static_cast<std::uint16_t>(v + B2G_BIAS));
  }
}

}  // namespace

void *(*B2GAllocate)(std::size_t size) = HeapAllocate;
std::FILE *(*B2GOpenFile)(const char *name) = Conv_FindB2GFile;

bool Conv_ReadB2GOffset(std::FILE *file, long *offset) {
  unsigned char word[2];
  if (std::fseek(file, B2G_OFFSET_POSITION, SEEK_SET) != 0 || std::fread(word, 1, 2, file) != 2)
    return false;
  *offset = Load16LE(word);
  return true;
}

std::FILE *Conv_FindB2GFile(const char *name) {
  char path[B2G_PATH_SIZE];
  char value[B2G_PATH_SIZE];
  // 1. The root directory of the current drive.
  if (JoinPath(path, B2G_PATH_SIZE, "", name)) {
    if (std::FILE *f = qz::platform::OpenFileForReading(path)) return f;
  }
  // 2, 3. The home directories named by the two settings files.
  if (std::FILE *f = OpenInHome(path, value, "Kelmar.INI", "Settings", "\\kelmar", name)) return f;
  if (std::FILE *f = OpenInHome(path, value, "DORVA.INI", "DORVA Options", "\\dorva", name))
    return f;
  // 4. The platform's path search for the bare name.
  if (qz::platform::SearchFileOnPath(name, path, B2G_PATH_SIZE) > 0)
    return qz::platform::OpenFileForReading(path);
  return nullptr;
}

void Conv_ReportB2GMissing() {
  if (B2GMissingShown) return;
  B2GMissingShown = 1;
  qz::platform::ShowMessage("Can not find this file in Kelmar or on Path!", "QZB2G.TAB Missing",
                            true, true);
}

int Conv_LoadB2GTable(int target) {
  signed char &state = target == DBCODE_GB ? Big5ToGBState : GBToBig5State;
  if (state == TABLE_LOADED) return 0;
  if (state == TABLE_FAILED) return -1;
  std::FILE *file = B2GOpenFile("QZB2G.TAB");
  if (file == nullptr) {
    Conv_ReportB2GMissing();
    state = TABLE_FAILED;
    return -1;
  }
  void *block = B2GAllocate(B2G_BLOCK_BYTES);
  if (block == nullptr) {
    qz::platform::ShowMessage("Not enough memory for GB<->BIG5!", "DORVA Error", false, false);
    state = TABLE_FAILED;
    std::fclose(file);
    return -1;
  }
  if (target == DBCODE_GB) {
    Big5ToGBTable = static_cast<std::uint16_t *>(block);
    if (!ReadBig5ToGB(file, Big5ToGBTable))
      qz::platform::ShowMessage("Error Reading Big5 -> Gb table", "DORVA", false, false);
  } else {
    GBToBig5Block = static_cast<unsigned char *>(block);
    ReadGBToBig5(file, GBToBig5Block);
    // The index of the candidate rules; without it (memory short) the
    // conversions walk the rules.
    GBToBig5Index = Conv_BuildB2GIndex(GBToBig5Block);
  }
  state = TABLE_LOADED;
  std::fclose(file);
  return 0;
}

void Conv_FreeB2GTables() {
  // A conversion after this (from another module's destructor) finds the
  // tables unavailable rather than freed memory.
  if (Big5ToGBTable != nullptr) {
    std::free(Big5ToGBTable);
    Big5ToGBTable = nullptr;
    Big5ToGBState = TABLE_FAILED;
  }
  Conv_FreeB2GIndex(GBToBig5Index);
  GBToBig5Index = nullptr;
  if (GBToBig5Block != nullptr) {
    std::free(GBToBig5Block);
    GBToBig5Block = nullptr;
    GBToBig5State = TABLE_FAILED;
  }
}

}  // namespace qz
