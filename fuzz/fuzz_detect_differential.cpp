// The stateless detector against its first, byte-at-a-time form: the same
// verdict for every coding (one a run) and a spread of lengths, on a block
// of exactly len + 1 bytes (nothing outside [0, len] may be read). The
// payload is used as it comes and also stretched into longer runs (each byte
// repeated), so that runs of lead bytes and long scans across many blocks
// are met often.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/detect/stateless_reference.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

void Compare(const std::vector<std::uint8_t> &bytes, int coding) {
  if (bytes.empty()) return;
  // Every length when the run is short, else a spread of them (the last
  // one always).
  const std::size_t last = bytes.size() - 1;
  const std::size_t step = last < 16 ? 1 : last / 15;
  for (std::size_t len = 0;; len = len + step < last ? len + step : last) {
    auto text = ExactCopy(bytes.data(), len + 1);
    {
      const int fast = DbcsIsCurrentCode(coding, text.get(), static_cast<int>(len));
      const int slow = stateless_reference::Detect(coding, text.get(), static_cast<int>(len));
      if (fast != slow) {
        std::fprintf(stderr, "coding %d, len %zu: %d, first form %d\n", coding, len, fast, slow);
        std::abort();
      }
    }
    if (len == last) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  static constexpr int kCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_KS};
  const std::uint8_t pick = in.Byte();
  const int stretch = 1 + pick % 8;
  const int coding = kCodings[(pick >> 3) % 5];  // one coding a run
  const std::vector<std::uint8_t> plain(in.rest(), in.rest() + in.rest_size());
  Compare(plain, coding);
  if (stretch > 1) {
    std::vector<std::uint8_t> stretched;
    for (std::uint8_t b : plain) stretched.insert(stretched.end(), static_cast<std::size_t>(stretch), b);
    Compare(stretched, coding);
  }
  return 0;
}
