// The positional detector against its first form over a sequence of calls:
// after every call the same verdict and the same memory record. Pieces are
// exact-size blocks (with a terminator when the length is measured).
#include <cstdio>
#include <cstdlib>

#include "../tests/detect/positional_reference.h"
#include "detect/detect.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {

// Compares the records field by field; a difference in any one of the six values counts as a
// divergence, even when the verdicts agree.
bool Same(const DetectMemoryRecord &a, const DetectMemoryRecord &b) {
  return a.LastX == b.LastX && a.LastY == b.LastY && a.LastVerdict == b.LastVerdict &&
         a.YesCount == b.YesCount && a.NoCount == b.NoCount && a.LastContext == b.LastContext;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  DetectMemoryRecord reference = DETECT_MEMORY_INITIAL;
  // Braced initializers are evaluated left to right, so the input bytes fill the fields in a fixed
  // order. An odd first byte gives an arbitrary starting record, with the verdict masked to 0 or
  // 1.
  if (in.Byte() & 1) reference = {in.Int(), in.Int(), in.Byte() & 1, in.Int(), in.Int(), in.Int()};
  if (reference.YesCount < 0) reference.YesCount = 0;
  if (reference.NoCount < 0) reference.NoCount = 0;
  // Both detectors must start from the same record, since each call's result carries into the
  // next.
  DetectMemory = reference;
  const int calls = 1 + in.Byte() % 16;
  for (int call = 0; call < calls && in.rest_size() > 0; ++call) {
    const int coding = in.Coding();
    const std::uint8_t flags = in.Byte();
    const int mode = (flags & 3) == 3 ? in.Int() : flags & 3;
    const bool measured = (flags & 4) != 0;
    // Without bit 3 the context is just bit 4 of the flags, so consecutive calls often share one:
    // flags 0x10 gives context 1, mode 0.
    const int context = (flags & 8) ? in.Int() : (flags >> 4) & 1;
    const int x = (flags & 64) ? in.Int() : in.Byte() % 64;
    const int y = (flags & 128) ? in.Int() : in.Byte() % 32;
    std::size_t n = in.Byte() % 64;
    if (n > in.rest_size()) n = in.rest_size();
    auto piece = ExactCopy(in.rest(), n, measured ? 1 : 0);
    // ExactCopy doesn't consume input; this moves past the piece so the next call's parameters
    // come after it.
    for (std::size_t i = 0; i < n; ++i) in.Byte();
    const int len = measured ? -1 : static_cast<int>(n);
    const int fast = DbcsIsCurrentCode2(coding, piece.get(), len, x, y, context, mode);
    const int slow = positional_reference::Judge(reference, coding, piece.get(), len, x, y, context, mode);
    if (fast != slow || !Same(DetectMemory, reference)) {
      std::fprintf(stderr, "call %d: coding %d, mode %d: %d, first form %d\n", call, coding, mode, fast, slow);
      std::abort();
    }
  }
  return 0;
}
