// The stateless detector as it was first written: one byte loop per coding
// with the counters and decisions taken pair by pair. Kept unchanged as the
// reference that the library's faster scan is compared with, verdict for
// verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qzdbcs32.h"

namespace stateless_reference {
namespace detail {


// From p, passes over bytes 0x01..0x7F (single-byte characters in every
// coding) eight at a time, reading only inside [0, len). Returns the first
// position not passed over.
inline std::size_t SkipAscii(const unsigned char *s, std::size_t p, std::size_t len) {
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

inline int DetectGB(const unsigned char *s, std::size_t len) {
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

inline int DetectBig5(const unsigned char *s, std::size_t len) {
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

inline int DetectEucJis(const unsigned char *s, std::size_t len) {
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

inline int DetectShiftJis(const unsigned char *s, std::size_t len) {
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

}  // namespace detail

// Same arguments and results as DbcsIsCurrentCode.
inline int Detect(int coding, const unsigned char *str, int len) {
  int (*detect)(const unsigned char *, std::size_t);
  switch (coding) {
    case DBCODE_GB: detect = detail::DetectGB; break;
    case DBCODE_BIG5: detect = detail::DetectBig5; break;
    case DBCODE_EUCJIS: detect = detail::DetectEucJis; break;
    case DBCODE_SHIFTJIS: detect = detail::DetectShiftJis; break;
    default: return 0;
  }
  if (str == nullptr || len <= 0) return 1;
  return detect(str, static_cast<std::size_t>(len));
}

}  // namespace stateless_reference
