// ISO-2022 and MIME decoders, through each of their four entry points:
// whatever the input, no read past the source's terminating zero, output
// within the stated bound (length + 4 with brackets, + 2 without, + 3 for
// MIME, zero included), a zero behind the counted output, the same result
// in place, and the result of the plainly written decoders of
// tests/japanese/mailforms_reference.h wherever no unit is cut off by the
// end of the source.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/japanese/mailforms_reference.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

int Decode(int which, unsigned char *src, unsigned char *dst, int length) {
  switch (which) {
    case 0: return Conv_ISO2022_To_EUC_Str(src, dst, length, 0);
    case 1: return Conv_ISO2022_To_EUC_Str(src, dst, length, 1);
    case 2: return Conv_JIS7Bit_To_Internal_Str(src, dst, length);
    case 3: return Conv_JIS7Bit_To_EUC_Str(src, dst, length, 0);
    case 4: return Conv_JIS7Bit_To_EUC_Str(src, dst, length, 1);
    default: return Conv_MIME_To_EUC_Str(src, dst, length);
  }
}

std::size_t Slack(int which) { return which == 1 || which == 4 ? 4 : which == 5 ? 3 : 2; }

std::optional<mailforms_reference::Bytes> Reference(int which, const mailforms_reference::Bytes &text,
                                                    int length) {
  if (which == 5) return mailforms_reference::Mime(text, length);
  return mailforms_reference::Iso2022(text, length, which == 1 || which == 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  static constexpr int kCodings[] = {DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_GB, DBCODE_KS};
  SetDBCoding(kCodings[in.Byte() % 4]);
  const int which = in.Byte() % 6;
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
  const mailforms_reference::Bytes text(in.rest(), in.rest() + n);
  if (auto want = Reference(which, text, length)) {
    if (want->size() != static_cast<std::size_t>(r) ||
        (r > 0 && std::memcmp(want->data(), dst.get(), want->size()) != 0)) {
      std::fprintf(stderr, "decoder %d, length %d: %d bytes, the reference %zu\n", which, length, r,
                   want->size());
      std::abort();
    }
  }

  // In place, in a block holding the text and the output room.
  const std::size_t block = std::max(n + 1, out_size);
  auto both = ExactCopy(in.rest(), n, block - n);
  const int r2 = Decode(which, both.get(), both.get(), length);
  if (r2 != r || std::memcmp(both.get(), dst.get(), static_cast<std::size_t>(r) + 1) != 0)
    std::abort();
  return 0;
}
