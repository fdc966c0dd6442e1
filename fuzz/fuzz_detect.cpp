// The stateless detector: reads at most len + 1 bytes, answers 0 or 1, 0 for
// an unknown coding, 1 when there is nothing to scan, and depends on no
// byte past str[len].
#include <cstdlib>

#include "fuzz_input.h"
#include "qzdbcs32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const int coding = in.Coding();
  const int pick = in.Byte();
  const std::size_t n = in.rest_size();
  // A length inside the payload, now and then zero or negative.
  int len = static_cast<int>(n) - 1;
  if (pick < 16) len = -pick;
  else if (pick < 128 && n > 0) len = static_cast<int>(static_cast<std::size_t>(pick) % n);
  const std::size_t readable = len > 0 ? static_cast<std::size_t>(len) + 1 : 0;
  if (readable > n) return 0;
  auto text = ExactCopy(in.rest(), readable);
  const int verdict = DbcsIsCurrentCode(coding, text.get(), len);
  const bool known = coding == DBCODE_GB || coding == DBCODE_BIG5 || coding == DBCODE_EUCJIS ||
                     coding == DBCODE_SHIFTJIS;
  if (verdict != 0 && verdict != 1) std::abort();
  if (!known && verdict != 0) std::abort();
  if (known && len <= 0 && verdict != 1) std::abort();
  if (known && readable > 0 && text[0] == 0 && verdict != 1) std::abort();
  // Deterministic: the same bytes give the same verdict.
  if (DbcsIsCurrentCode(coding, text.get(), len) != verdict) std::abort();
  return 0;
}
