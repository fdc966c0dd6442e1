// Stepping through text, against a forward walk from the start and the
// rules written out plainly (tests/core/navigation_reference.h):
// DBCSNext and DBCSNextChar take one or two bytes as the lead test says;
// IsDBCursorChar is the forward walk's answer wherever the rescan starts on
// a boundary of that walk; DBCSPrev is the previous boundary of the walk in
// well-formed EUC text, and always what the plain rules give. The coding is
// what GetDBCoding says after SetDBCoding. Positions are sampled; nothing
// outside the text and its terminator is read.
#include <cstdlib>
#include <vector>

#include "../tests/core/navigation_reference.h"
#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsEuc(int coding) {
  return coding == DBCODE_GB || coding == DBCODE_KS || coding == DBCODE_EUCJIS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const int coding = in.Coding();
  const int previous = GetDBCoding();
  Check(SetDBCoding(coding) == previous);
  Check(GetDBCoding() == coding);
  const bool well_formed = (in.Byte() & 3) == 0 && IsEuc(coding);
  const int shift = in.Byte();

  // The text, or well-formed EUC text made of it: single bytes below 0xA1
  // and pairs of bytes 0xA1..0xFE.
  std::vector<unsigned char> bytes(in.rest(), in.rest() + in.rest_size());
  if (well_formed) {
    std::vector<unsigned char> euc;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      unsigned char b = bytes[i];
      if (b >= 0xA1 && i + 1 < bytes.size()) {
        euc.push_back(static_cast<unsigned char>(0xA1 + (b - 0xA1) % 94));
        euc.push_back(static_cast<unsigned char>(0xA1 + bytes[++i] % 94));
      } else {
        euc.push_back(b >= 0xA1 ? 0x41 : b);
      }
    }
    bytes.swap(euc);
  }
  const int n = static_cast<int>(bytes.size());
  auto text = ExactCopy(bytes.data(), bytes.size(), 1);  // the terminator at n
  const unsigned char *s = text.get();
  auto lead = [](unsigned char b) { return IsDBCS1stByte(b) != 0; };
  const std::vector<bool> walk = navigation_reference::ForwardBoundaries(s, n, lead);

  // Every position of a short text; else 10 spread ones.
  const int samples = n <= 10 ? n + 1 : 10;
  for (int k = 0; k < samples; ++k) {
    const int pos =
        n <= 10 ? k
                : static_cast<int>((static_cast<long>(k) * (n + 1) + shift) / samples) % (n + 1);
    if (pos < n) {
      const int next = DBCSNextChar(s, pos);
      Check(next == pos + (lead(s[pos]) ? 2 : 1));
      Check(DBCSNext(s + pos) == s + next);
    }
    // The boundary test: the rescan point, then the walk from it.
    int p0 = pos;
    while (p0 > 0 && s[p0] > 0x20) --p0;
    const int boundary = IsDBCursorChar(s, pos);
    Check(boundary == navigation_reference::IsBoundary(s, pos, lead));
    if (walk[static_cast<std::size_t>(p0)])
      Check(boundary == (walk[static_cast<std::size_t>(pos)] ? 1 : 0));

    // The backward step.
    const int prev = static_cast<int>(DBCSPrev(s + pos, s) - s);
    Check(DBCSPrevChar(s, pos) == prev);
    Check(prev == navigation_reference::Prev(s, pos, coding, lead));
    Check(pos <= 1 ? prev == 0 : (prev == pos - 1 || prev == pos - 2));
    if (well_formed && pos > 0 && walk[static_cast<std::size_t>(pos)]) {
      int before = pos - 1;
      while (!walk[static_cast<std::size_t>(before)]) --before;
      Check(prev == before);
    }
  }
  return 0;
}
