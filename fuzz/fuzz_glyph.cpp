// Code indexes and hashes: every argument gives a defined result (the
// sanitizers trap any overflow), the inverses write only their two
// integers, and index then inverse gives the code back wherever the
// numbering covers it.
#include <cstdlib>
#include <memory>

#include "fuzz_input.h"
#include "qzdbcs32.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool ValidTrail(int coding, int t) {
  switch (coding) {
    case DBCODE_BIG5:
      return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
    case DBCODE_SHIFTJIS:
      return t >= 0x40 && t <= 0xFC && t != 0x7F;
    default:
      return t >= 0xA1 && t <= 0xFE;
  }
}

bool ValidLead(int coding, int l) {
  if (coding == DBCODE_SHIFTJIS) return (l >= 0x81 && l <= 0x9F) || (l >= 0xE0 && l <= 0xEF);
  return l >= 0xA1 && l <= 0xFE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  int coding = in.Coding();
  SetDBCoding(coding);
  const bool known = coding == DBCODE_GB || coding == DBCODE_BIG5 || coding == DBCODE_EUCJIS ||
                     coding == DBCODE_SHIFTJIS || coding == DBCODE_KS;

  // Any arguments at all.
  int a = in.Int(), b = in.Int(), c = in.Int();
  (void)IndexGB(a, b, c);
  (void)IndexKS(a, b, c);
  (void)IndexEucJIS(a, b, c);
  (void)IndexShiftJIS(a, b, c);
  (void)IndexBig5(a, b, c);
  int full = HashFullDBCS(a, b, c);
  Check(IndexDBCS(a, b, c) == full);
  int h = hashDBCS(a, b, c);
  if (!known) Check(full == -1 && h == -1);
  if (coding != DBCODE_BIG5) Check(h == full);

  // The inverses write the two integers (in their own exact blocks) and
  // nothing else, and nothing at all for another coding.
  auto lead = std::make_unique<int>(0x5A5A5A5A);
  auto trail = std::make_unique<int>(0x5A5A5A5A);
  int n = in.Int(), first_lead = in.Int();
  Check(Hash2FullQuWei(n, lead.get(), trail.get(), first_lead) == 0);
  Check(hash2QuWei(n, lead.get(), trail.get(), first_lead) == 0);
  if (!known) Check(*lead == 0x5A5A5A5A && *trail == 0x5A5A5A5A);
  if (!known) return 0;

  // Round trip of one valid code from a first row at or below its own.
  int l = in.Range(0x81, 0xFE), t = in.Range(0x40, 0xFE);
  if (!ValidLead(coding, l) || !ValidTrail(coding, t)) return 0;
  int fl;
  if (coding == DBCODE_SHIFTJIS) {
    // A first lead byte is above 0x81 and below 0xE0 (0x81 itself would
    // be a row number).
    if (l < 0x82) return 0;
    fl = in.Range(0x82, l < 0xE0 ? l : 0x9F);
  } else {
    fl = in.Range(0xA1, l);
  }
  if (coding == DBCODE_BIG5 && l == 0xC6 && t == 0xD8) {
    Check(IndexBig5(l, t, fl) == IndexBig5(0xB5, 0xDB, fl));
    return 0;
  }
  int idx = IndexDBCS(l, t, fl);
  Check(idx >= 0);
  Hash2FullQuWei(idx, lead.get(), trail.get(), fl);
  Check(*lead == l && *trail == t);
  // The Big5 compact number, from a first row below the left-out rows.
  if (coding == DBCODE_BIG5 && fl <= 0xC6) {
    int compact = hashDBCS(l, t, fl);
    bool left_out = l == 0xC7 || l == 0xC8 || (l == 0xC6 && t >= 0xA1);
    Check((compact == -1) == left_out);
    if (!left_out) {
      Check(compact >= 0);
      hash2QuWei(compact, lead.get(), trail.get(), fl);
      Check(*lead == l && *trail == t);
    }
  }
  return 0;
}
