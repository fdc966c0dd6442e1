// Shift-JIS <-> EUC-JP: no access outside the text (and, for the growing
// conversion, outside the larger of end and limit), character results in
// their stated ranges, round trips over valid text, and a terminating zero
// at the end position never consumed.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../tests/japanese/string_reference.h"
#include "fuzz_input.h"
#include "japanese/japanese.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {

void CheckChars(FuzzInput &in) {
  int lead = in.Int(), trail = in.Int();
  int l = lead, t = trail;
  Conv_EUC_To_ShiftJIS_Char(&l, &t);
  if (l < 0x70 || l > 0xF0 || t < 0x1F || t > 0xFD) std::abort();
  l = lead;
  t = trail;
  Conv_ShiftJIS_To_EUC_Char(&l, &t);
  // Every JIS X 0208 position survives EUC -> Shift-JIS -> EUC.
  const int j1 = 0xA1 + (lead & 0x7FFF) % 94, j2 = 0xA1 + (trail & 0x7FFF) % 94;
  l = j1;
  t = j2;
  Conv_EUC_To_ShiftJIS_Char(&l, &t);
  Conv_ShiftJIS_To_EUC_Char(&l, &t);
  if (l != j1 || t != j2) std::abort();
}

void CheckStrings(const std::uint8_t *data, std::size_t n, int end_byte) {
  auto text = ExactCopy(data, n, 1);
  text[n] = static_cast<unsigned char>(end_byte);
  std::vector<unsigned char> ref(text.get(), text.get() + n + 1);
  Conv_ShiftJIS_To_EUC_Str(text.get(), text.get() + n);
  ReferenceStringConversion(ref, n, true);
  if (!std::equal(ref.begin(), ref.end(), text.get())) std::abort();
  if (end_byte == 0 && text[n] != 0) std::abort();
  Conv_EUC_To_ShiftJIS_Str(text.get(), text.get() + n);
  ReferenceStringConversion(ref, n, false);
  if (!std::equal(ref.begin(), ref.end(), text.get())) std::abort();
  if (end_byte == 0 && text[n] != 0) std::abort();

  // Valid EUC text: ASCII and pairs 0xA1..0xFE.
  std::vector<unsigned char> euc;
  for (std::size_t i = 0; i < n; ++i) {
    if (data[i] < 0x80) {
      euc.push_back(data[i] == 0 ? 'x' : data[i]);
    } else {
      euc.push_back(static_cast<unsigned char>(0xA1 + data[i] % 94));
      euc.push_back(static_cast<unsigned char>(0xA1 + (i + 1 < n ? data[++i] : 0) % 94));
    }
  }
  auto round = ExactCopy(euc.data(), euc.size(), 1);
  unsigned char *end = round.get() + euc.size();
  Conv_EUC_To_ShiftJIS_Str(round.get(), end);
  Conv_ShiftJIS_To_EUC_Str(round.get(), end);
  if (!std::equal(euc.begin(), euc.end(), round.get()) || *end != 0) std::abort();
}

// Every loop of the string conversions (bytes alone, SSE2, AVX2) gives the
// character routines' result.
void CheckLoops(const std::uint8_t *data, std::size_t n, int end_byte) {
  for (bool to_euc : {false, true}) {
    std::vector<unsigned char> ref(data, data + n);
    ref.push_back(static_cast<unsigned char>(end_byte));
    ReferenceStringConversion(ref, n, to_euc);
    for (StrLoop loop : {StrLoop::kBytes, StrLoop::kSse2, StrLoop::kAvx2}) {
      auto text = ExactCopy(data, n, 1);
      text[n] = static_cast<unsigned char>(end_byte);
      unsigned char *start = text.get();
      const bool present = to_euc ? ShiftJisToEucStrUsing(loop, start, start + n)
                                  : EucToShiftJisStrUsing(loop, start, start + n);
      if (present && !std::equal(ref.begin(), ref.end(), start)) std::abort();
    }
  }
}

void CheckKana(const std::uint8_t *data, std::size_t n, std::size_t limit_at, int end_byte) {
  const std::size_t size = std::max(n, limit_at) + 1;
  auto text = ExactCopy(data, n, size - n);
  text[n] = static_cast<unsigned char>(end_byte);
  unsigned char *start = text.get();
  const int r = Conv_ShiftJIS_To_EUC_Str2(start, start + n, start + limit_at);
  if (r < static_cast<int>(n) || r > static_cast<int>(size - 1)) std::abort();
  // With room for every kana the text keeps its terminator.
  if (end_byte == 0 && limit_at >= 2 * n && start[r] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  CheckChars(in);
  const int end_byte = in.Byte() % 2 ? 0 : in.Byte();
  const std::size_t room = in.Byte();
  const std::size_t n = in.rest_size();
  CheckStrings(in.rest(), n, end_byte);
  CheckLoops(in.rest(), n, end_byte);
  const std::size_t limit_at = room == 255 ? 2 * n : (room * n) / 128;
  CheckKana(in.rest(), n, limit_at, end_byte);
  return 0;
}
