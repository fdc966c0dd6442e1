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
//
// Every coding sorts its two-byte units into good and bad ones, and the
// verdict depends only on how many good units come before the first bad one
// and, for GB and EUC-JIS, on how many bad units there are:
//   GB, EUC-JIS     yes once 21 good units come before any bad one; else no
//                   at the second (GB) or third (EUC-JIS) bad unit; else yes.
//   Big5, Shift-JIS no once 21 (Big5) or 41 (Shift-JIS) good units come
//                   before any bad one; a bad unit before that makes the
//                   answer yes, whatever follows, so the scan stops there.
// (Bad: GB a trail below 0x80; Big5 a trail of 0xA0 or below; EUC-JIS a
// 0x81..0xA0 unit or a trail below 0xA0; Shift-JIS a 0x81..0xA0 unit or a
// trail of 0xA0 or below.)
//
// Where SSE2 is available, a run of 16 bytes or more is scanned 64 or 16
// bytes at a time: the lead bytes of a block are found from the runs of
// unit-starting bytes (a unit starts each run and every second byte after
// it), the bytes after them are the trails, and good and bad units and the
// end of the scan are counted with bit masks. The last few bytes are taken
// as the last 16 bytes of the run with those already counted shifted out.
// Reads stay inside [0, len]: every block lies wholly before len, and the
// byte at len is read only as a trail. Shorter runs, and every run where
// SSE2 is missing, are scanned a byte at a time.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "qzdbcs32.h"

namespace {

enum class Coding { kGB, kBig5, kEucJis, kShiftJis };

// What each coding calls a unit, a good unit, and when it decides.
template <Coding C>
struct Rules {
  // Bytes from this value up start a two-byte unit; bytes below it (but 0)
  // stand alone.
  static constexpr unsigned kUnitStart = C == Coding::kGB || C == Coding::kBig5 ? 0xA1 : 0x81;
  // Trails from this value up leave a unit led by 0xA1..0xFF good; units
  // led by 0x81..0xA0 are always bad.
  static constexpr unsigned kGoodTrail = C == Coding::kGB      ? 0x80
                                         : C == Coding::kEucJis ? 0xA0
                                                                : 0xA1;
  // Good units before any bad one that decide the verdict kAtGoods.
  static constexpr int kGoods = C == Coding::kShiftJis ? 41 : 21;
  static constexpr int kAtGoods = C == Coding::kGB || C == Coding::kEucJis ? 1 : 0;
  // Bad units that say no; 0: the first bad unit says yes.
  static constexpr int kBads = C == Coding::kGB ? 2 : C == Coding::kEucJis ? 3 : 0;
};

constexpr int DETECT_OPEN = -1;  // no verdict yet

// The counts of a scan so far. goods only grows while bads is 0.
struct Tally {
  int goods = 0;
  int bads = 0;
};

// Bits set in x, counted inline (without a population-count instruction,
// which baseline x86-64 lacks, the library routine is a call).
inline int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// Counts one unit; returns the verdict once there is one.
template <Coding C>
inline int CountUnit(bool bad, Tally &t) {
  using R = Rules<C>;
  if (t.bads == 0) {
    if (!bad) return ++t.goods >= R::kGoods ? R::kAtGoods : DETECT_OPEN;
    if constexpr (R::kBads == 0) return 1;
  }
  if (!bad) return DETECT_OPEN;
  return ++t.bads >= R::kBads ? 0 : DETECT_OPEN;
}

// Counts the units of a block, given as bit masks of their trail positions
// (units) and of the bad ones among them (bad), in position order.
template <Coding C>
inline int CountUnits(std::uint64_t units, std::uint64_t bad, Tally &t) {
  using R = Rules<C>;
  if (t.bads == 0) {
    if (bad == 0) {
      t.goods += CountBits(units);
      return t.goods >= R::kGoods ? R::kAtGoods : DETECT_OPEN;
    }
    // The good units before the first bad one.
    const std::uint64_t before = units & ((bad & (0 - bad)) - 1);
    if (t.goods + CountBits(before) >= R::kGoods) return R::kAtGoods;
    if constexpr (R::kBads == 0) return 1;
  }
  if (bad == 0) return DETECT_OPEN;
  t.bads += CountBits(bad);
  return t.bads >= R::kBads ? 0 : DETECT_OPEN;
}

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

// The scan from character position p to the end, a unit at a time.
template <Coding C>
int ScanBytes(const unsigned char *s, std::size_t p, std::size_t len, Tally &t) {
  using R = Rules<C>;
  while (p < len) {
    const unsigned b = s[p];
    if (b < R::kUnitStart) {
      if (b == 0) break;
      p = b < 0x80 ? SkipAscii(s, p + 1, len) : p + 1;
      continue;
    }
    const unsigned trail = s[p + 1];
    p += 2;
    const bool bad = (R::kUnitStart < 0xA1 && b < 0xA1) || trail < R::kGoodTrail;
    const int verdict = CountUnit<C>(bad, t);
    if (verdict != DETECT_OPEN) return verdict;
  }
  return 1;
}

#if defined(__SSE2__)

// Byte classes of 16 bytes as bit masks (bit i for byte i).
struct Classes {
  std::uint64_t unit;      // starts a two-byte unit
  std::uint64_t middle;    // 0x81..0xA0 (a unit start for EUC-JIS/Shift-JIS)
  std::uint64_t bad_trail; // a trail that makes a 0xA1..0xFF unit bad
  std::uint64_t zero;
};

inline std::uint64_t Mask16(__m128i m) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
}

// x >= k for unsigned bytes.
inline __m128i AtLeast(__m128i x, unsigned char k) {
  return _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(static_cast<char>(k))), x);
}

template <Coding C>
inline Classes Classify16(const unsigned char *s) {
  using R = Rules<C>;
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  Classes c;
  c.unit = Mask16(AtLeast(x, R::kUnitStart));
  c.middle = R::kUnitStart < 0xA1 ? c.unit & ~Mask16(AtLeast(x, 0xA1)) : 0;
  c.bad_trail = ~Mask16(AtLeast(x, R::kGoodTrail)) & 0xFFFF;
  c.zero = Mask16(_mm_cmpeq_epi8(x, _mm_setzero_si128()));
  return c;
}

template <Coding C, int W>
inline Classes Classify(const unsigned char *s) {
  if constexpr (W == 16) {
    return Classify16<C>(s);
  } else {
    Classes c{0, 0, 0, 0};
    for (int i = 0; i < W / 16; ++i) {
      const Classes part = Classify16<C>(s + 16 * i);
      c.unit |= part.unit << (16 * i);
      c.middle |= part.middle << (16 * i);
      c.bad_trail |= part.bad_trail << (16 * i);
      c.zero |= part.zero << (16 * i);
    }
    return c;
  }
}

// True when the 64 bytes at s are all 0x01..0x7F: single bytes in every
// coding, with nothing to count and no end of the scan among them.
inline bool PlainAscii64(const unsigned char *s) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 16));
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 32));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 48));
  const __m128i high = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  return _mm_movemask_epi8(_mm_or_si128(high, _mm_cmpeq_epi8(least, _mm_setzero_si128()))) == 0;
}

// Where a block scan stands between blocks.
struct Seam {
  std::size_t base;          // start of the next block
  std::uint64_t trail;       // 1: the byte at base is the trail of a lead before it
  std::uint64_t middle_lead; // 1: and that lead was 0x81..0xA0
};

// Counts the units of a block of n bytes (1..64) at seam.base whose classes
// are c (no bits at n or above). Returns a verdict, or DETECT_OPEN with the seam
// set for the block after it.
template <Coding C>
inline int CountBlock(const Classes &c, unsigned n, Seam &seam, Tally &t) {
  constexpr std::uint64_t kEven = 0x5555555555555555ull;
  const std::uint64_t width = n == 64 ? ~0ull : (1ull << n) - 1;
  // Unit-starting bytes at character positions make runs; a run's first
  // byte is a lead, and so is every second byte after it. Adding the run
  // starts at even positions clears exactly the runs that start there.
  const std::uint64_t unit = c.unit & ~seam.trail;
  const std::uint64_t starts = unit & ~(unit << 1);
  const std::uint64_t even_runs = unit & ~(unit + (starts & kEven));
  const std::uint64_t leads = (even_runs & kEven) | (unit & ~even_runs & ~kEven);
  const std::uint64_t trails = ((leads << 1) | seam.trail) & width;
  const std::uint64_t bad = trails & (c.bad_trail | ((c.middle << 1) & width) | seam.middle_lead);
  // A zero byte at a character position ends the scan.
  const std::uint64_t ends = c.zero & ~trails;
  if (ends != 0) {
    const std::uint64_t before = (ends & (0 - ends)) - 1;
    const int verdict = CountUnits<C>(trails & before, bad & before, t);
    return verdict != DETECT_OPEN ? verdict : 1;
  }
  const int verdict = CountUnits<C>(trails, bad, t);
  seam.trail = (leads >> (n - 1)) & 1;
  seam.middle_lead = ((leads & c.middle) >> (n - 1)) & 1;
  seam.base += n;
  return verdict;
}

// The scan of a run of 16 bytes or more, in blocks: 64 bytes at a time,
// then 16, then the last 16 bytes of the run with the bytes already
// counted shifted out, then the byte at len if it is a trail.
template <Coding C>
int ScanBlocks(const unsigned char *s, std::size_t len, Tally &t) {
  Seam seam{0, 0, 0};
  int verdict = DETECT_OPEN;
  while (len - seam.base >= 64) {
    if (seam.trail == 0 && PlainAscii64(s + seam.base)) {
      seam.base += 64;
      continue;
    }
    verdict = CountBlock<C>(Classify<C, 64>(s + seam.base), 64, seam, t);
    if (verdict != DETECT_OPEN) return verdict;
  }
  while (len - seam.base >= 16) {
    verdict = CountBlock<C>(Classify16<C>(s + seam.base), 16, seam, t);
    if (verdict != DETECT_OPEN) return verdict;
  }
  if (seam.base < len) {
    const auto n = static_cast<unsigned>(len - seam.base);
    Classes c = Classify16<C>(s + len - 16);
    c.unit >>= 16 - n;
    c.middle >>= 16 - n;
    c.bad_trail >>= 16 - n;
    c.zero >>= 16 - n;
    verdict = CountBlock<C>(c, n, seam, t);
    if (verdict != DETECT_OPEN) return verdict;
  }
  if (seam.trail != 0) {
    verdict = CountUnit<C>(seam.middle_lead != 0 || s[len] < Rules<C>::kGoodTrail, t);
    if (verdict != DETECT_OPEN) return verdict;
  }
  return 1;
}

#endif  // __SSE2__

template <Coding C>
int Detect(const unsigned char *s, std::size_t len) {
  Tally t;
#if defined(__SSE2__)
  if (len >= 16) return ScanBlocks<C>(s, len, t);
#endif
  return ScanBytes<C>(s, 0, len, t);
}

}  // namespace

extern "C" {

int DbcsIsCurrentCode(int coding, const unsigned char *str, int len) {
  int (*detect)(const unsigned char *, std::size_t);
  switch (coding) {
    case DBCODE_GB: detect = Detect<Coding::kGB>; break;
    case DBCODE_BIG5: detect = Detect<Coding::kBig5>; break;
    case DBCODE_EUCJIS: detect = Detect<Coding::kEucJis>; break;
    case DBCODE_SHIFTJIS: detect = Detect<Coding::kShiftJis>; break;
    default: return 0;
  }
  // Nothing to scan: no text, or no length.
  if (str == nullptr || len <= 0) return 1;
  return detect(str, static_cast<std::size_t>(len));
}

}  // extern "C"
