// The dispatchers, in place on a buffer of exactly text + terminator (or,
// for the growing conversion, of exactly the stated size): no access
// outside it and results within their bounds.
#include <cstdlib>

#include "fuzz_input.h"
#include "qzdbcs32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  SetDBCoding(in.Coding());
  const int coding = in.Coding();
  const int which = in.Byte() % 4;
  const int extra = in.Byte() % 8;
  const std::size_t n = in.rest_size();
  const int len = static_cast<int>(n);

  switch (which) {
    case 0: {
      auto buf = ExactCopy(in.rest(), n, 1);
      int asked = Conv_7Bit_To_CurrentCode(coding, buf.get(), -1);
      if (asked != 0 && asked != -1) std::abort();
      int r = Conv_7Bit_To_CurrentCode(coding, buf.get(), len);
      if (r < 0 || r > len) std::abort();
      if (asked == 0 && r < len && buf[static_cast<std::size_t>(r)] != 0) std::abort();
      break;
    }
    case 1: {
      auto buf = ExactCopy(in.rest(), n, 1);
      int r = Conv_8Bit_To_CurrentCode(coding, buf.get(), len);
      if (r < -1 || r > 1) std::abort();
      break;
    }
    case 2: {
      auto buf = ExactCopy(in.rest(), n, 1);
      int r = Conv_CurrentCode_To_ExCode(coding, buf.get(), len);
      if (r < -1 || r > 1) std::abort();
      break;
    }
    default: {
      // A buffer of exactly cap bytes holding the text and its terminator.
      const int cap = len + 1 + extra;
      auto buf = ExactCopy(in.rest(), n, static_cast<std::size_t>(1 + extra));
      int r = Conv_8Bit_To_CurrentCode2(coding, buf.get(), len, cap);
      if (coding == DBCODE_EUCJIS ? (r < 0 || r > cap - 1) : r != cap) std::abort();
      break;
    }
  }
  return 0;
}
