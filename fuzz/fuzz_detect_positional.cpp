// The positional detector over a sequence of calls: no access outside the
// piece (or past its terminator when the length is measured), verdicts 0 or
// 1, and the memory kept as it must be: the stored verdict returned for GB,
// Big5 and unknown codings, the position and context stored by modes other
// than 0, counts that only grow within a context.
#include <cstdlib>

#include "detect/detect.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

using namespace qz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  DetectMemory = DETECT_MEMORY_INITIAL;
  const int calls = 1 + in.Byte() % 8;
  for (int call = 0; call < calls && in.rest_size() > 0; ++call) {
    const int coding = in.Coding();
    const std::uint8_t flags = in.Byte();
    const int mode = (flags & 3) == 3 ? in.Int() : flags & 3;
    const bool measured = (flags & 4) != 0;
    const int context = (flags & 8) ? in.Int() : (flags >> 4) & 3;
    const int x = (flags & 64) ? in.Int() : in.Byte();
    const int y = (flags & 128) ? in.Int() : in.Byte();
    std::size_t n = in.Byte();
    if (n > in.rest_size()) n = in.rest_size();
    // Measured pieces get a terminator and nothing after it.
    auto piece = ExactCopy(in.rest(), n, measured ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i) in.Byte();

    const DetectMemoryRecord before = DetectMemory;
    const int verdict =
        DbcsIsCurrentCode2(coding, piece.get(), measured ? -1 : static_cast<int>(n), x, y, context, mode);
    const DetectMemoryRecord &after = DetectMemory;
    if (verdict != 0 && verdict != 1) std::abort();
    if (after.LastVerdict != 0 && after.LastVerdict != 1) std::abort();
    if (coding != DBCODE_EUCJIS && coding != DBCODE_SHIFTJIS && verdict != after.LastVerdict) std::abort();
    if (mode != 0) {
      if (after.LastX != x || after.LastY != y || after.LastContext != context) std::abort();
    } else if (after.LastX != before.LastX || after.LastY != before.LastY ||
               after.LastContext != before.LastContext) {
      std::abort();
    }
    const bool reset = mode != 0 && context != before.LastContext;
    const DetectMemoryRecord base = reset ? DetectMemoryRecord{0, 0, 1, 0, 0, 0} : before;
    const long long grown = (static_cast<long long>(after.YesCount) - base.YesCount) +
                            (static_cast<long long>(after.NoCount) - base.NoCount);
    if (after.YesCount < base.YesCount || after.NoCount < base.NoCount || grown > 1) std::abort();
    if ((coding == DBCODE_EUCJIS || coding == DBCODE_SHIFTJIS) &&
        (grown != 0 || after.LastVerdict != base.LastVerdict))
      std::abort();
  }
  return 0;
}
