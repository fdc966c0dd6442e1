// The positional detector as it was first written, on a memory record of
// the caller's instead of the library's. Kept unchanged as the reference
// that the library's scan is compared with, call for call: the same verdict
// and the same memory afterwards.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>

#include "detect/detect.h"
#include "platform/platform.h"
#include "qzdbcs32.h"

namespace positional_reference {
namespace detail {


// A judgement that keeps the stored verdict.
inline constexpr int DETECT_KEEP = -1;

struct CallPosition {
  long long dx, dy;  // distance from the previous position, per axis
  int y;
  bool Near(long long limit) const { return dx < limit || dy < limit; }
  bool Moved() const { return dx > 1 || dy > 1; }
};

// Modes as the rules see them.
struct CallMode {
  bool remembering;  // mode 1 or 2: the extra Big5 pair tests and counters
  bool full;         // mode 2: GB row rules, run tests, Big5 ladder
};

// Trails of a GB 2312 pair that its row leaves empty (trails below 0x80 are
// ruled out before this is asked).
inline bool BreaksGBRow(unsigned lead, unsigned trail) {
  if ((lead >= 0xAA && lead <= 0xAF) || lead >= 0xF8) return true;
  switch (lead) {
    case 0xA2:
      return trail < 0xB1 || trail == 0xE3 || trail == 0xE4 || trail == 0xEF || trail == 0xF0 ||
             trail > 0xFC;
    case 0xA4:
    case 0xA5: return true;
    case 0xA6: return (trail >= 0xB9 && trail <= 0xC0) || trail > 0xD8;
    case 0xA7: return (trail >= 0xC2 && trail <= 0xD0) || trail > 0xF1;
    case 0xA8:
      return (trail >= 0xC1 && trail <= 0xC4) || (trail >= 0xEA && trail <= 0xEF) || trail > 0xF8;
    case 0xA9: return trail < 0xA4 || trail > 0xEF;
    case 0xD7: return trail > 0xF9;
    default: return false;
  }
}

// Trails of the 0xA1 symbols (and Big5 box pieces) whose repetition makes a
// run of one symbol: rules, dashes, bullets, boxes.
inline bool InRunTrails(unsigned trail) {
  return (trail >= 0xB0 && trail <= 0xD0) || trail == 0xDC || trail == 0xDD || trail == 0xDF ||
         trail == 0xE2 || trail == 0xEA || trail == 0xEB;
}

// Most verdicts in this context were no.
inline bool CountsSayNo(const qz::DetectMemoryRecord &m, int y) {
  long long yes = m.YesCount, no = m.NoCount;
  return yes + no > 2 && y > 18 && no > yes + 2;
}

inline void CountUp(int &counter) {
  if (counter < std::numeric_limits<int>::max()) ++counter;
}

// A lead byte 0xA1..0xFF followed by a byte 0x40 or above makes a pair;
// any other byte stands alone.
inline bool IsPairAt(const unsigned char *s, std::size_t p) { return s[p] > 0xA0 && s[p + 1] >= 0x40; }

inline int JudgeGB(const qz::DetectMemoryRecord &m, const unsigned char *s, std::size_t len, CallMode mode,
                   const CallPosition &pos, long long near_limit) {
  int n = 0, k = 0, r = 0;
  unsigned pl = 0, pt = 0;
  std::size_t p = 0;
  while (p + 1 < len && s[p] != 0) {
    if (!IsPairAt(s, p)) {
      ++p;
      continue;
    }
    unsigned lead = s[p], trail = s[p + 1];
    p += 2;
    ++n;
    if (trail < 0x80) return 0;
    if (!mode.full) continue;
    if (BreaksGBRow(lead, trail)) return 0;
    if (lead == 0xA2 && trail >= 0xAF && pl == 0xA2 && pt >= 0xAF) ++r;
    if (lead == 0xA1 && lead == pl && trail == pt)
      ++k;
    else
      k = 0;
    pl = lead;
    pt = trail;
  }
  if (n <= 1) return 1;
  if (mode.full && k > 1 && k == n - 1 && InRunTrails(pt)) return 0;
  if (mode.full && r > 2 && n > 3) return 0;
  if ((n == 2 || n == 3) && pos.Near(near_limit)) return DETECT_KEEP;
  if (CountsSayNo(m, pos.y)) return 0;
  return 1;
}

inline int JudgeBig5(const qz::DetectMemoryRecord &m, const unsigned char *s, std::size_t len, CallMode mode,
                     const CallPosition &pos) {
  int n = 0, k = 0, r = 0, spaces = 0;
  unsigned pl = 0, pt = 0;
  std::size_t p = 0;
  while (p + 1 < len && s[p] != 0) {
    if (!IsPairAt(s, p)) {
      ++p;
      continue;
    }
    unsigned lead = s[p], trail = s[p + 1];
    p += 2;
    // Lead 0xC8 and the top of row 0xA3 hold no Big5 characters.
    if (mode.remembering && (lead == 0xC8 || (lead == 0xA3 && trail >= 0xC1))) return 0;
    ++n;
    if (trail <= 0xA0) return 1;  // a low trail GB never has
    if (!mode.remembering) continue;
    if (lead == 0xA2 && trail >= 0xAF && pl == 0xA2 && pt >= 0xAF) ++r;
    if (mode.full && (lead == 0xA4 || lead == 0xA5)) return 1;
    if ((lead == 0xA1 && lead == pl && trail == pt) || (lead == 0xF9 && trail >= 0xDD))
      ++k;
    else
      k = 0;
    if (lead == 0xA1 && trail == 0xA1) ++spaces;
    pl = lead;
    pt = trail;
  }
  if (n > 1 && spaces == n) return 0;
  if (n > 2 && spaces > 2) return 0;
  if (n > 8 && k <= 2) return 0;
  if (n == 0) return 1;
  if (!mode.full) return 1;
  if (k > 1 && k == n - 1 && InRunTrails(pt)) return 1;
  if (r > 2 && n > 3) return 1;
  if (n > 4) return 0;
  if (CountsSayNo(m, pos.y)) return 0;
  if (pos.Near(32)) return DETECT_KEEP;
  return 1;
}

inline int JudgeEucJis(const unsigned char *s, std::size_t len) {
  int n = 0;
  std::size_t p = 0;
  while (p + 1 < len && s[p] != 0) {
    unsigned b = s[p];
    if (b <= 0x80) {
      ++p;
    } else if (b <= 0xA0 || s[p + 1] <= 0xA0) {
      return 0;
    } else {
      p += 2;
      if (++n > 40) return 1;
    }
  }
  return 1;
}

inline int JudgeShiftJis(const unsigned char *s, std::size_t len) {
  int n = 0;
  std::size_t p = 0;
  while (p + 1 < len && s[p] != 0) {
    unsigned b = s[p];
    if (b <= 0x80) {
      ++p;
      continue;
    }
    if (b <= 0xA0) return 1;  // a lead only Shift-JIS has
    unsigned trail = s[p + 1];
    if (trail <= 0x20) return 1;
    p += 2;
    ++n;
    if (trail <= 0xA0) return 1;
    if (b > 0xEA) return 0;  // above the last Shift-JIS kanji lead
    if (n > 10) return 0;    // too many EUC-looking pairs
  }
  return n > 1 ? 0 : 1;
}

}  // namespace detail

// DbcsIsCurrentCode2 with m in place of the library's memory.
inline int Judge(qz::DetectMemoryRecord &m, int coding, const unsigned char *str, int len, int x, int y, int context,
                 int mode) {
  using namespace detail;
  const int old_context = m.LastContext;
  long long near_limit = 64;
  if (len < 0) len = qz::platform::StringLength(reinterpret_cast<const char *>(str));
  if (str == nullptr) len = 0;

  // The previous position: the stored one in the same context, a far-away
  // one in a new context. Mode 0 measures the same way but changes nothing.
  const bool new_context = context != m.LastContext;
  long long px = new_context ? -99 : m.LastX;
  long long py = new_context ? -99 : m.LastY;
  if (mode != 0) {
    near_limit = 32;
    if (new_context) {
      m.NoCount = 0;
      m.YesCount = 0;
      m.LastVerdict = 1;
      m.LastContext = context;
    }
    m.LastX = x;
    m.LastY = y;
  }
  const CallPosition pos{std::llabs(x - px), std::llabs(y - py), y};
  const CallMode rules{mode != 0, mode == 2};
  const auto n = static_cast<std::size_t>(len > 0 ? len : 0);

  int verdict = DETECT_KEEP;
  switch (coding) {
    case DBCODE_EUCJIS: return JudgeEucJis(str, n);
    case DBCODE_SHIFTJIS: return JudgeShiftJis(str, n);
    case DBCODE_GB: verdict = JudgeGB(m, str, n, rules, pos, near_limit); break;
    case DBCODE_BIG5: verdict = JudgeBig5(m, str, n, rules, pos); break;
    default: break;  // unknown coding: the stored verdict stands
  }
  if (verdict != DETECT_KEEP) m.LastVerdict = verdict;
  if (old_context == context && pos.Moved()) CountUp(m.LastVerdict == 1 ? m.YesCount : m.NoCount);
  return m.LastVerdict;
}

}  // namespace positional_reference
