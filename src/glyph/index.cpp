// Code indexes and hashes: a two-byte code to the number of its cell in a
// table stored row by row in code order, counted from a chosen first row,
// and a cell number back to its code.
//
// Rows and cells are those of core/codespace.h (94 cells a row in the EUC
// codings, 157 in Big5, 188 in Shift-JIS, where 0x81 is row 0, 0x9F row 30
// and 0xE0 row 31):
//
// index = cells per row * (row(lead) - R0) + cell(trail), where R0 comes
// from the `first` argument: a lead byte (above 0xA0; Shift-JIS: above
// 0x81, taken as a lead below 0xE0) names that byte's row, a smaller value
// is the row number itself.
//
// The Big5 compact number (hash) leaves out the 408 positions 0xC6A1 to
// 0xC8FE between the two ideograph levels: 94 cells of row 0xC6 and 157
// each of rows 0xC7 and 0xC8.
//
// Arguments are plain ints and only the code ranges are tested, so the
// arithmetic is done modulo 2^32: any argument gives a defined result
// (the one a 32-bit two's-complement machine computes), never an overflow.
#include <cstdint>

#include "core/codespace.h"
#include "core/coding.h"

namespace qz {

namespace {

// Wrapping 32-bit arithmetic.
int Add(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int Sub(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
int Mul(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncating division and remainder; INT_MIN / -1 cannot occur because the
// divisors are the positive row lengths.
struct QuotRem {
  int quot, rem;
};
QuotRem Divide(int n, int d) { return {n / d, n % d}; }

// R0 for the EUC codings and Big5.
int FirstRowEuc(int first) { return first > 0xA0 ? EucRow(first) : first; }
// R0 for Shift-JIS.
int FirstRowShiftJIS(int first) { return first > 0x81 ? Sub(first, 0x81) : first; }

int IndexEuc(int lead, int trail, int first) {
  if (lead < 0xA1 || trail < 0xA1) return 0;
  return Add(Mul(EUC_CELLS, Sub(EucRow(lead), FirstRowEuc(first))), EucCell(trail));
}

}  // namespace

}  // namespace qz

using namespace qz;

extern "C" {

int IndexGB(int lead, int trail, int first) { return IndexEuc(lead, trail, first); }
int IndexKS(int lead, int trail, int first) { return IndexEuc(lead, trail, first); }
int IndexEucJIS(int lead, int trail, int first) { return IndexEuc(lead, trail, first); }

int IndexShiftJIS(int lead, int trail, int first) {
  if (lead < 0x80 || trail < 0x20) return 0;
  return Add(Mul(SJIS_CELLS, Sub(SjisRow(lead), FirstRowShiftJIS(first))), SjisCell(trail));
}

int IndexBig5(int lead, int trail, int first) {
  if (lead <= 0xA0 || trail < 0x40) return 0;
  int r0 = FirstRowEuc(first);
  // 0xC6D8 is a duplicate of 0xB5DB and shares its cell.
  if (lead == 0xC6 && trail == 0xD8) {
    lead = 0xB5;
    trail = 0xDB;
  }
  const int column = Big5Column(trail);
  if (lead <= 0xFE && column >= 0) return Add(Mul(BIG5_CELLS, Sub(EucRow(lead), r0)), column);
  // A lead of 0xFF or more, or a trail of 0x7F to 0xA0 or 0xFF or more.
  return Sub(91, r0);
}

int HashFullDBCS(int lead, int trail, int first) {
  switch (CurrentDBCoding) {
    case DBCODE_GB:
      return IndexGB(lead, trail, first);
    case DBCODE_BIG5:
      return IndexBig5(lead, trail, first);
    case DBCODE_EUCJIS:
      return IndexEucJIS(lead, trail, first);
    case DBCODE_SHIFTJIS:
      return IndexShiftJIS(lead, trail, first);
    case DBCODE_KS:
      return IndexKS(lead, trail, first);
    default:
      return -1;
  }
}

// For a coding other than the five this gives -1, like HashFullDBCS.
int IndexDBCS(int lead, int trail, int first) { return HashFullDBCS(lead, trail, first); }

int hashDBCS(int lead, int trail, int first) {
  int h = HashFullDBCS(lead, trail, first);
  if (CurrentDBCoding != DBCODE_BIG5) return h;
  // The gap between the levels has no compact number; that includes
  // 0xC6D8 even though its full index is that of 0xB5DB.
  if (lead == 0xC7 || lead == 0xC8 || (lead == 0xC6 && trail >= 0xA1)) return -1;
  if (lead >= 0xC9) h = Sub(h, 94 + 157 + 157);
  return h;
}

int Hash2FullQuWei(int n, int *lead, int *trail, int first_lead) {
  switch (CurrentDBCoding) {
    case DBCODE_GB:
    case DBCODE_EUCJIS:
    case DBCODE_KS: {
      QuotRem q = Divide(n, EUC_CELLS);
      *lead = Add(first_lead, q.quot);
      *trail = EucTrailOfCell(q.rem);
      break;
    }
    case DBCODE_BIG5: {
      QuotRem q = Divide(n, BIG5_CELLS);
      *lead = Add(first_lead, q.quot);
      *trail = Big5TrailOfColumn(q.rem);
      break;
    }
    case DBCODE_SHIFTJIS: {
      QuotRem q = Divide(n, SJIS_CELLS);
      int l = Add(first_lead, q.quot);
      // Rows 31 and up continue at lead 0xE0.
      *lead = l <= 0x9F ? l : Add(l, 0x40);
      *trail = SjisTrailOfCell(q.rem);
      break;
    }
    default:
      break;
  }
  return 0;
}

int hash2QuWei(int n, int *lead, int *trail, int first_lead) {
  // From the compact number of 0xC940 on, put the 408 left-out cells back.
  if (CurrentDBCoding == DBCODE_BIG5 && n >= Sub(31149, Mul(157, first_lead)))
    n = Add(n, 94 + 157 + 157);
  return Hash2FullQuWei(n, lead, trail, first_lead);
}

}  // extern "C"
