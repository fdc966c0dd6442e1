// The stateless detector: does a run of bytes read as text in a coding?
//
// One scan walks the run: a byte 0xA1..0xFF is a lead byte and takes the
// next byte as its trail, whatever it is (a zero trail does not stop the
// scan); a zero byte at a character position, or the end of the run, ends
// it. EUC-JIS and Shift-JIS also treat 0x81..0xA0 as the start of a two-byte
// unit. Each coding counts its own kinds of pair and decides as soon as its
// counts allow:
//   GB       the second pair with a trail below 0x80 says no; 21 pairs with
//            no such trail say yes.
//   Big5     a trail of 0xA0 or below among the first 21 pairs says yes;
//            21 pairs all with trails 0xA1 or above say no.
//   EUC-JIS  the third bad unit (a 0x81..0xA0 unit, or a pair whose trail
//            is below 0xA0) says no; 21 pairs before any bad unit say yes.
//   Shift-JIS 41 pairs of which one has a byte of 0xA0 or below say yes;
//            41 pairs all made of bytes 0xA1 or above say no.
// A scan that ends undecided says yes. The run must be readable for len + 1
// bytes: a lead byte in the last position takes the byte after the run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzdbcs32.h"

namespace {

// From p, passes over bytes 0x01..0x7F (single-byte characters in every
// coding) eight at a time, reading only inside [0, len). Returns the first
// position not passed over.
std::size_t SkipAscii(const unsigned char *s, std::size_t p, std::size_t len) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  while (len - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s + p, 8);
    // Stop at a byte of 0x80 or above, or at a zero byte (with no high bit
    // set, w - kOnes borrows into a high bit exactly at a zero byte).
    if ((w & kHighs) != 0 || ((w - kOnes) & ~w & kHighs) != 0) break;
    p += 8;
  }
  return p;
}

int DetectGB(const unsigned char *s, std::size_t len) {
  int pairs = 0, low = 0;
  std::size_t p = 0;
  while (p < len && s[p] != 0) {
    if (s[p] < 0x80) {
      p = SkipAscii(s, p + 1, len);
      continue;
    }
    if (s[p] <= 0xA0) {
      ++p;
      continue;
    }
    unsigned trail = s[p + 1];
    p += 2;
    ++pairs;
    if (trail < 0x80) {
      if (++low > 1) return 0;
    } else if (pairs > 20 && low == 0) {
      return 1;
    }
  }
  return 1;
}

int DetectBig5(const unsigned char *s, std::size_t len) {
  int pairs = 0, high = 0;
  std::size_t p = 0;
  while (p < len && s[p] != 0) {
    if (s[p] < 0x80) {
      p = SkipAscii(s, p + 1, len);
      continue;
    }
    if (s[p] <= 0xA0) {
      ++p;
      continue;
    }
    unsigned trail = s[p + 1];
    p += 2;
    ++pairs;
    if (trail <= 0xA0) {
      if (pairs > 20) return 1;
    } else {
      ++high;
      if (pairs > 20 && high == pairs) return 0;
    }
  }
  return 1;
}

int DetectEucJis(const unsigned char *s, std::size_t len) {
  int pairs = 0, bad = 0;
  std::size_t p = 0;
  while (p < len && s[p] != 0) {
    unsigned b = s[p];
    if (b < 0x80) {
      p = SkipAscii(s, p + 1, len);
    } else if (b == 0x80) {
      ++p;
    } else if (b <= 0xA0) {
      // A unit EUC-JIS has no use for here; its second byte is not looked at.
      p += 2;
      if (++bad > 2) return 0;
    } else {
      unsigned trail = s[p + 1];
      p += 2;
      ++pairs;
      if (trail < 0xA0) {
        if (++bad > 2) return 0;
      } else if (pairs > 20 && bad == 0) {
        return 1;
      }
    }
  }
  return 1;
}

int DetectShiftJis(const unsigned char *s, std::size_t len) {
  int pairs = 0, euc_like = 0;
  std::size_t p = 0;
  while (p < len && s[p] != 0) {
    unsigned b = s[p];
    if (b < 0x80) {
      p = SkipAscii(s, p + 1, len);
    } else if (b == 0x80) {
      ++p;
    } else if (b <= 0xA0) {
      // A Shift-JIS lead that EUC never uses; its trail is not looked at.
      p += 2;
      if (++pairs > 40) return 1;
    } else {
      unsigned trail = s[p + 1];
      p += 2;
      ++pairs;
      if (trail <= 0xA0) {
        if (pairs > 40) return 1;
      } else {
        ++euc_like;
        if (pairs > 40 && euc_like == pairs) return 0;
      }
    }
  }
  return 1;
}

}  // namespace

extern "C" {

int DbcsIsCurrentCode(int coding, const unsigned char *str, int len) {
  int (*detect)(const unsigned char *, std::size_t);
  switch (coding) {
    case DBCODE_GB: detect = DetectGB; break;
    case DBCODE_BIG5: detect = DetectBig5; break;
    case DBCODE_EUCJIS: detect = DetectEucJis; break;
    case DBCODE_SHIFTJIS: detect = DetectShiftJis; break;
    default: return 0;
  }
  // Nothing to scan: no text, or no length.
  if (str == nullptr || len <= 0) return 1;
  return detect(str, static_cast<std::size_t>(len));
}

}  // extern "C"
