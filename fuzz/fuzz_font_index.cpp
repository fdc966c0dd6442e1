// Font index: any arguments in any coding give a result without touching
// memory, and a font in the text's own coding gives the plain index with
// the gap rows closed.
#include <cstdlib>

#include "fuzz_input.h"
#include "qzdbcs32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const int coding = in.Coding();
  SetDBCoding(coding);
  const int lead = in.Range(0, 0x1FF) - 0x80, trail = in.Range(0, 0x1FF) - 0x80;
  const int first = in.Range(-4, 0x100), gap = in.Range(-16, 64);
  const int font_coding = in.Coding();
  (void)IndexDBCSFont(lead, trail, first, gap, font_coding);
  const int ideograph = GetDBCSByte(DBP_FIRST_IDEOGRAPH_LEAD);
  const int closed = lead >= ideograph && first < ideograph ? lead - gap : lead;
  if (IndexDBCSFont(lead, trail, first, gap, coding) != IndexDBCS(closed, trail, first)) std::abort();
  return 0;
}
