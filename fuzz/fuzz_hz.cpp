// HZ decoders: no access outside the stated areas (source of exactly len
// bytes, output of len + 1 or len + 2 bytes), results within their bounds,
// in-place and separate decoding alike, text without tildes unchanged, and
// the output of the plainly written decoders of
// tests/transfer/hz_reference.h wherever the input ends on a whole unit
// (Big5 through the real table, found beside the program).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../tests/transfer/hz_reference.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t mode = in.Byte();
  SetDBCoding((mode & 1) ? DBCODE_BIG5 : DBCODE_GB);
  const int keep = (mode >> 1) & 1;
  const std::size_t n = in.rest_size();
  const int len = (mode & 0x80) ? -static_cast<int>(mode & 3) : static_cast<int>(n);
  const std::size_t room = len > 0 ? n : 0;

  auto src = ExactCopy(in.rest(), n);
  auto dst = ExactCopy(nullptr, 0, room + 1);
  int r = Conv_HZ_To_Internal_Str(src.get(), dst.get(), len);
  if (r < 0 || static_cast<std::size_t>(r) > room || dst[static_cast<std::size_t>(r)] != 0) std::abort();

  auto buf = ExactCopy(in.rest(), n, 1);
  int r2 = Conv_HZ_To_Internal_Str(buf.get(), buf.get(), len);
  if (r2 != r || std::memcmp(buf.get(), dst.get(), static_cast<std::size_t>(r) + 1) != 0) std::abort();
  if (len > 0 && std::memchr(in.rest(), '~', n) == nullptr &&
      (r != len || std::memcmp(dst.get(), in.rest(), n) != 0))
    std::abort();

  auto out = ExactCopy(nullptr, 0, room + 2);
  Conv_SetPrevNextChar(0, 0, 0, 0);
  int r3 = Conv_HZ_To_GB_Str(src.get(), out.get(), len, keep);
  if (r3 < 0 || static_cast<std::size_t>(r3) > room + 1 || out[static_cast<std::size_t>(r3)] != 0)
    std::abort();

  if (len > 0) {
    const hz_reference::Bytes text(in.rest(), in.rest() + n);
    auto same = [](const std::optional<hz_reference::Bytes> &want, const unsigned char *got, int count) {
      return !want || (want->size() == static_cast<std::size_t>(count) &&
                       (count == 0 || std::memcmp(want->data(), got, want->size()) == 0));
    };
    if (!same(hz_reference::Internal(text), dst.get(), r)) {
      std::fprintf(stderr, "Conv_HZ_To_Internal_Str differs from the reference\n");
      std::abort();
    }
    Conv_SetPrevNextChar(0, 0, 0, 0);
    if (!same(hz_reference::Loose(text, keep != 0), out.get(), r3)) {
      std::fprintf(stderr, "Conv_HZ_To_GB_Str differs from the reference\n");
      std::abort();
    }
  }
  return 0;
}
