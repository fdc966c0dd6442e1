// The loader over table files made of the input: no file, whatever its
// size or content, makes the loader or the conversions read outside their
// blocks. The file is a stream over memory (no file written per run); a
// short input is spread out to a file of table size so that the blocks
// hold fuzzed entries.
#include <cstdio>
#include <cstdlib>
#include <vector>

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  qz::platform::SetMessageSink(Quiet);
  FuzzInput in(data, size);
  const int probe = in.Byte();
  const std::uint8_t *rest = in.rest();
  const std::size_t n = in.rest_size();
  if (n > 0 && n < 4096) {
    FileBytes.resize(128 + 2 * B2G_BLOCK_BYTES);
    for (std::size_t at = 0; at < FileBytes.size(); at += n)
      for (std::size_t i = 0; i < n && at + i < FileBytes.size(); ++i) FileBytes[at + i] = rest[i];
  } else {
    FileBytes.assign(rest, rest + n);
  }
  B2GOpenFile = OpenFileBytes;

  Conv_FreeB2GTables();
  Big5ToGBState = TABLE_NOT_TRIED;
  GBToBig5State = TABLE_NOT_TRIED;
  B2GMissingShown = 0;
  SetDBCoding(DBCODE_KS);  // every Big5 lead byte passes the bound
  // 48 characters spread over the code space, from where the input says.
  // A table unavailable (0) only without a file (an empty one cannot be
  // opened in memory, and is no file here).
  const bool file = !FileBytes.empty();
  for (int k = 0; k < 48; ++k) {
    const int lead = 0xA1 + (probe + k * 2) % 94, trail = 0xA1 + (probe * 7 + k * 13) % 94;
    int l = lead, t = trail;
    Conv_SetPrevNextChar(lead, trail, trail, lead);
    if (Conv_GB_To_Big5_Char(&l, &t) == 0 && file) std::abort();
    l = lead, t = trail;
    if (Conv_Big5_To_GB_Char(&l, &t) == 0 && file) std::abort();
  }
  Conv_FreeB2GTables();
  return 0;
}
