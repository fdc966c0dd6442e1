// The loader over table files made of the input: no file, whatever its
// size or content, makes the loader or the conversions read outside their
// blocks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chinese/b2g_table.h"
#include "fuzz_input.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {
void Quiet(const char *, const char *, bool, bool) {}

const std::string &Root() {
  static const std::string root = [] {
    char dir[512];
    if (!qz::platform::testing::MakeTemporaryDirectory("qz-fuzz-chinese-", dir, sizeof dir))
      std::abort();
    qz::platform::testing::SetEnvironmentValue("QZDBCS32_ROOT", dir);
    qz::platform::testing::SetEnvironmentValue("QZDBCS32_SETTINGS_DIR", dir);
    return std::string(dir);
  }();
  return root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  qz::platform::SetMessageSink(Quiet);
  std::string path = Root() + "/QZB2G.TAB";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  // Short inputs are spread out to a file of table size so that the
  // blocks hold fuzzed entries; long ones are written as they are.
  if (size > 0 && size < 4096) {
    for (std::size_t i = 0; i < 128 + 2 * B2G_BLOCK_BYTES; ++i) std::fputc(data[i % size], f);
  } else {
    std::fwrite(data, 1, size, f);
  }
  std::fclose(f);

  Conv_FreeB2GTables();
  Big5ToGBState = TABLE_NOT_TRIED;
  GBToBig5State = TABLE_NOT_TRIED;
  B2GMissingShown = 0;
  SetDBCoding(DBCODE_KS);  // every Big5 lead byte passes the bound
  for (int lead = 0xA1; lead <= 0xFE; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; trail += 5) {
      int l = lead, t = trail;
      Conv_SetPrevNextChar(lead, trail, trail, lead);
      if (Conv_GB_To_Big5_Char(&l, &t) == 0) std::abort();
      l = lead, t = trail;
      if (Conv_Big5_To_GB_Char(&l, &t) == 0) std::abort();
    }
  }
  Conv_FreeB2GTables();
  return 0;
}
