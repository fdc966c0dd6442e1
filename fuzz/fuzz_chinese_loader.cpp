// The loader over table files made of the input: no file, whatever its
// size or content, makes the loader or the conversions read outside their
// blocks. The file is a stream over memory (no file written per run); a
// short input is spread out to a file of table size so that the blocks
// hold fuzzed entries. Loading is sampled: most inputs convert through
// the tables of a file loaded once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "fuzz_input.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {
void Quiet(const char *, const char *, bool, bool) {}

std::vector<unsigned char> FileBytes;
std::FILE *OpenFileBytes(const char *) {
  return qz::platform::testing::OpenMemoryFile(FileBytes.data(), FileBytes.size());
}

// The file of the input's bytes: as they are from 4096 bytes on (or none),
// a shorter input repeated to a file of table size.
void MakeFile(const std::uint8_t *rest, std::size_t n) {
  if (n > 0 && n < 4096) {
    FileBytes.resize(128 + 2 * B2G_BLOCK_BYTES);
    for (std::size_t at = 0; at < FileBytes.size(); at += n)
      std::memcpy(FileBytes.data() + at, rest, n < FileBytes.size() - at ? n : FileBytes.size() - at);
  } else {
    FileBytes.assign(rest, rest + n);
  }
}

// The library's GB/Big5 tables, taken out of it and put back.
struct LoadedTables {
  std::uint16_t *big5_to_gb = nullptr;
  unsigned char *gb_to_big5 = nullptr;
  B2GIndex *index = nullptr;
  signed char big5_to_gb_state = TABLE_NOT_TRIED, gb_to_big5_state = TABLE_NOT_TRIED;
};
LoadedTables TakeTables() {
  LoadedTables t{Big5ToGBTable, GBToBig5Block, GBToBig5Index, Big5ToGBState, GBToBig5State};
  Big5ToGBTable = nullptr;
  GBToBig5Block = nullptr;
  GBToBig5Index = nullptr;
  return t;
}
void PutTables(const LoadedTables &t) {
  Big5ToGBTable = t.big5_to_gb;
  GBToBig5Block = t.gb_to_big5;
  GBToBig5Index = t.index;
  Big5ToGBState = t.big5_to_gb_state;
  GBToBig5State = t.gb_to_big5_state;
}

// Loads the file of FileBytes afresh on the first conversions.
void Unload() {
  Conv_FreeB2GTables();
  Big5ToGBState = TABLE_NOT_TRIED;
  GBToBig5State = TABLE_NOT_TRIED;
  B2GMissingShown = 0;
}

// 48 characters spread over the code space, from where probe says. A
// table unavailable (0) only without a file (an empty one cannot be opened
// in memory, and is no file here).
void Convert(int probe, bool file) {
  SetDBCoding(DBCODE_KS);  // every Big5 lead byte passes the bound
  for (int k = 0; k < 48; ++k) {
    const int lead = 0xA1 + (probe + k * 2) % 94, trail = 0xA1 + (probe * 7 + k * 13) % 94;
    int l = lead, t = trail;
    Conv_SetPrevNextChar(lead, trail, trail, lead);
    if (Conv_GB_To_Big5_Char(&l, &t) == 0 && file) std::abort();
    l = lead, t = trail;
    if (Conv_Big5_To_GB_Char(&l, &t) == 0 && file) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  qz::platform::SetMessageSink(Quiet);
  B2GOpenFile = OpenFileBytes;
  FuzzInput in(data, size);
  const int probe = in.Byte();
  // Loading a file costs as much as a thousand conversions: one input in
  // 256 loads its own file. The others convert through the tables of one
  // file made of every byte value, loaded once and kept aside meanwhile.
  if (InputHash(data, size) % 256 != 0) {
    static const LoadedTables kept = [] {
      std::vector<std::uint8_t> pattern(256);
      for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 167 + 13);
      MakeFile(pattern.data(), pattern.size());
      Unload();
      Convert(0, true);
      return TakeTables();
    }();
    PutTables(kept);
    B2GMissingShown = 0;
    Convert(probe, true);
    TakeTables();
    return 0;
  }
  MakeFile(in.rest(), in.rest_size());
  Unload();
  Convert(probe, !FileBytes.empty());
  Conv_FreeB2GTables();
  return 0;
}
