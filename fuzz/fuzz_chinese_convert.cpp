// GB/Big5 conversions over a table block made of the input: any block
// (malformed entries included) and any text keep every access inside the
// block and the text, keep the length, and touch the byte at end only as
// the trail of a last lead byte.
#include <cstdlib>
#include <cstring>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

using namespace qz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  SetDBCoding(in.Coding());
  // Exact-size blocks, made once; the first bytes of input fill the
  // GB-to-Big5 block anew each run, repeated.
  static auto *const g2b = static_cast<unsigned char *>(std::malloc(B2G_BLOCK_BYTES));
  static auto *const b2g = [] {
    auto *t = static_cast<std::uint16_t *>(std::malloc(B2G_BLOCK_BYTES));
    for (int i = 0; i < B2G_WORDS; ++i) t[i] = static_cast<std::uint16_t>(i * 7919);
    return t;
  }();
  std::size_t seed = in.rest_size() < 4096 ? in.rest_size() : 4096;
  if (seed == 0) {
    for (std::size_t i = 0; i < B2G_BLOCK_BYTES; ++i) g2b[i] = static_cast<unsigned char>(i);
  } else {
    for (std::size_t at = 0; at < B2G_BLOCK_BYTES; at += seed)
      std::memcpy(g2b + at, in.rest(), at + seed <= B2G_BLOCK_BYTES ? seed : B2G_BLOCK_BYTES - at);
  }
  // Entry offsets that break the format, from a sequence the input seeds
  // (so that the input's bytes go to the block and the text, not to 256
  // offsets): any values up to past the candidate area, or rising ones.
  std::uint32_t state = static_cast<std::uint32_t>(in.Int()) | 1u;
  const bool rising = state & 2u;
  std::uint16_t at = 0;
  for (int k = 0; k < 256; ++k) {
    state = state * 1664525u + 1013904223u;
    std::uint16_t v = rising ? (at = static_cast<std::uint16_t>(at + (state >> 24) % 90))
                             : static_cast<std::uint16_t>((state >> 8) % 12001);
    std::memcpy(g2b + G2B_OFFSETS_AT + 2 * k, &v, 2);
  }
  // The walk over the rules, no index.
  GBToBig5Block = g2b;
  Big5ToGBTable = b2g;
  GBToBig5Index = nullptr;
  GBToBig5State = TABLE_LOADED;
  Big5ToGBState = TABLE_LOADED;

  int pl = in.Range(0, 255), pt = in.Range(0, 255), nl = in.Range(0, 255), nt = in.Range(0, 255);
  for (int lead = 0x9F; lead <= 0xFF; lead += 3) {
    int l = lead, t = in.Range(0x3E, 0x101);
    Conv_SetPrevNextChar(pl, pt, nl, nt);
    int r = Conv_GB_To_Big5_Char(&l, &t);
    if (r != 1 && r != -1) std::abort();
    if (l < 0 || l > 0xFF || t < 0 || t > 0xFF) std::abort();
    l = lead;
    r = Conv_Big5_To_GB_Char(&l, &t);
    if (r != 1 && r != -1) std::abort();
  }

  std::size_t n = in.rest_size();
  for (int direction = 0; direction < 2; ++direction) {
    // The text plus the byte at end, which the caller owns.
    auto text = ExactCopy(in.rest(), n, 1);
    unsigned char end_byte = static_cast<unsigned char>(n ? in.rest()[0] : 0);
    text[n] = end_byte;
    int r = direction == 0 ? Conv_GB_To_Big5_Str(text.get(), text.get() + n)
                           : Conv_Big5_To_GB_Str(text.get(), text.get() + n);
    if (r != 1) std::abort();
    // Bytes below 0xA1 that begin a character stay as they were.
    for (std::size_t i = 0; i < n;) {
      unsigned char b = in.rest()[i];
      if (b < 0xA1) {
        if (text[i] != b) std::abort();
        ++i;
      } else {
        i += 2;
      }
    }
    if (end_byte == 0 && text[n] != 0) std::abort();
  }
  // The blocks are this target's: the library must not free them.
  GBToBig5Block = nullptr;
  Big5ToGBTable = nullptr;
  GBToBig5State = TABLE_NOT_TRIED;
  Big5ToGBState = TABLE_NOT_TRIED;
  return 0;
}
