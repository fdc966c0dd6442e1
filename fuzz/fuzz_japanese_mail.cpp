// ISO-2022 and MIME decoders: whatever the input, no read past the
// source's terminating zero, output within the stated bound (length + 4
// with brackets, + 2 without, + 3 for MIME, zero included), a zero behind
// the counted output, and the same result in place.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

int Decode(int which, unsigned char *src, unsigned char *dst, int length) {
  switch (which) {
    case 0: return Conv_ISO2022_To_EUC_Str(src, dst, length, 0);
    case 1: return Conv_ISO2022_To_EUC_Str(src, dst, length, 1);
    case 2: return Conv_JIS7Bit_To_Internal_Str(src, dst, length);
    default: return Conv_MIME_To_EUC_Str(src, dst, length);
  }
}

std::size_t Slack(int which) { return which == 1 ? 4 : which == 3 ? 3 : 2; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  static constexpr int kCodings[] = {DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_GB, DBCODE_KS};
  SetDBCoding(kCodings[in.Byte() % 4]);
  const int which = in.Byte() % 4;
  const int shorten = in.Byte();
  const std::size_t n = in.rest_size();
  // The text and its terminating zero, in a block of exactly that size;
  // the length may stop short of the zero or be zero or negative.
  auto src = ExactCopy(in.rest(), n, 1);
  int length = shorten < 8 ? shorten - 4 : static_cast<int>(n) - shorten % 4 * (shorten % 3);
  length = std::min(length, static_cast<int>(n));
  const std::size_t out_size = static_cast<std::size_t>(std::max(length, 0)) + Slack(which);
  auto dst = ExactCopy(nullptr, 0, out_size);
  const int r = Decode(which, src.get(), dst.get(), length);
  if (r < 0 || static_cast<std::size_t>(r) >= out_size || dst[static_cast<std::size_t>(r)] != 0)
    std::abort();
  if (length <= 0 && r != 0) std::abort();

  // In place, in a block holding the text and the output room.
  const std::size_t block = std::max(n + 1, out_size);
  auto both = ExactCopy(in.rest(), n, block - n);
  const int r2 = Decode(which, both.get(), both.get(), length);
  if (r2 != r || std::memcmp(both.get(), dst.get(), static_cast<std::size_t>(r) + 1) != 0)
    std::abort();
  return 0;
}
