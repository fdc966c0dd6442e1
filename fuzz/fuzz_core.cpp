// Coding model, byte classes and stepping: no access outside the text, and
// every result within its stated range.
#include <cstdlib>

#include "fuzz_input.h"
#include "qzdbcs32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  SetDBCoding(in.Coding());
  int index = in.Range(-2, 17);
  (void)GetDBCSWord(index);
  (void)GetDBCSByte(index);
  int lead = 0x7777, trail = 0x7777;
  DBCSDefChar(&lead, &trail);
  if (lead != 0x7777 && (lead < 0x81 || lead > 0xA1)) std::abort();

  std::size_t n = in.rest_size();
  auto text = ExactCopy(in.rest(), n);
  const unsigned char *s = text.get();
  const int len = static_cast<int>(n);
  for (int b = -1; b <= 0x100; b += 7) {
    int v = IsDBCSValid(b, 0xA1) + IsHanziValid(b, 0x40) + IsDBCS1stByte(b) + IsDBCS2ndByte(b);
    if (v < 0 || v > 4) std::abort();
  }
  if (IsDBCString(reinterpret_cast<const char *>(s), len) > 1) std::abort();
  // Units of one byte value each, read exactly len of them.
  std::unique_ptr<unsigned short[]> units(new unsigned short[n == 0 ? 1 : n]);
  for (std::size_t i = 0; i < n; ++i) units[i] = s[i];
  if (IsDBCStringW(units.get(), len) > 1) std::abort();

  // Stepping: forward within the text, backward never before its start;
  // every position of a short text, else 16 spread ones (fuzz_navigation
  // compares the stepping routines with a forward walk).
  const int samples = len <= 16 ? len : 16;
  for (int k = 0; k < samples; ++k) {
    const int pos = len <= 16 ? k : static_cast<int>(static_cast<long>(k) * len / samples + s[k] % 7) % len;
    int next = DBCSNextChar(s, pos);
    if (next != pos + 1 && next != pos + 2) std::abort();
    int prev = DBCSPrevChar(s, pos);
    if (prev < 0 || prev > pos || (pos > 0 && prev == pos) || pos - prev > 2) std::abort();
    // IsDBCursorChar reads up to s[pos]: only positions inside the text.
    if (IsDBCursorChar(s, pos) > 1) std::abort();
  }
  if (len > 0 && DBCSPrev(s + len, s) < s) std::abort();
  return 0;
}
