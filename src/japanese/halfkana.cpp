// Half-width katakana widened to full-width EUC characters: the character
// routine, and the Shift-JIS -> EUC string conversion that widens them in
// place, growing the text by a byte for each kana that takes no sound mark.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/codespace.h"
#include "japanese/japanese.h"
#include "japanese/shiftjis.h"

namespace qz {

const unsigned char HalfKanaTable[63][2] = {
    {0x81, 0x42}, {0x81, 0x75}, {0x81, 0x76}, {0x81, 0x41}, {0x81, 0x45},  // A1..A5 。「」、・
    {0x83, 0x92}, {0x83, 0x40}, {0x83, 0x42}, {0x83, 0x44}, {0x83, 0x46},  // A6..AA ヲァィゥェ
    {0x83, 0x48}, {0x83, 0x83}, {0x83, 0x85}, {0x83, 0x87}, {0x83, 0x62},  // AB..AF ォャュョッ
    {0x81, 0x5B}, {0x83, 0x41}, {0x83, 0x43}, {0x83, 0x45}, {0x83, 0x47},  // B0..B4 ーアイウエ
    {0x83, 0x49}, {0x83, 0x4A}, {0x83, 0x4C}, {0x83, 0x4E}, {0x83, 0x50},  // B5..B9 オカキクケ
    {0x83, 0x52}, {0x83, 0x54}, {0x83, 0x56}, {0x83, 0x58}, {0x83, 0x5A},  // BA..BE コサシスセ
    {0x83, 0x5C}, {0x83, 0x5E}, {0x83, 0x60}, {0x83, 0x63}, {0x83, 0x65},  // BF..C3 ソタチツテ
    {0x83, 0x67}, {0x83, 0x69}, {0x83, 0x6A}, {0x83, 0x6B}, {0x83, 0x6C},  // C4..C8 トナニヌネ
    {0x83, 0x6D}, {0x83, 0x6E}, {0x83, 0x71}, {0x83, 0x74}, {0x83, 0x77},  // C9..CD ノハヒフヘ
    {0x83, 0x7A}, {0x83, 0x7D}, {0x83, 0x7E}, {0x83, 0x80}, {0x83, 0x81},  // CE..D2 ホマミムメ
    {0x83, 0x82}, {0x83, 0x84}, {0x83, 0x86}, {0x83, 0x88}, {0x83, 0x89},  // D3..D7 モヤユヨラ
    {0x83, 0x8A}, {0x83, 0x8B}, {0x83, 0x8C}, {0x83, 0x8D}, {0x83, 0x8F},  // D8..DC リルレロワ
    {0x83, 0x93}, {0x81, 0x4A}, {0x81, 0x4B},                              // DD..DF ン゛゜
};

namespace {

// a lies past b, compared as addresses.
inline bool After(const unsigned char *a, const unsigned char *b) {
  return reinterpret_cast<std::uintptr_t>(a) > reinterpret_cast<std::uintptr_t>(b);
}

// The kana walk exactly as the text grows: every unfolded kana moves the
// rest of the text one byte to the right; once the limit is reached the
// last byte is pushed to the end position instead. Quadratic in the number
// of kana; used when the room would run out.
int KanaWalkShifting(unsigned char *start, unsigned char *end, const unsigned char *limit) {
  unsigned char *p = start;
  unsigned char *e = end;
  while (p < e) {
    const unsigned b = *p;
    if (IsSjisLead(b)) {
      if (LoneBeforeZero(p, e)) break;
      PairSjisToEuc(p);
      p += 2;
    } else if (b >= 0xF0) {
      p[0] = '?';
      if (LoneBeforeZero(p, e)) break;
      p[1] = '?';
      p += 2;
    } else if (IsHalfWidthKana(b)) {
      int k = b, n = p[1];
      if (Conv_HalfKana_To_EUC_Char(&k, &n) != 0) {
        if (After(limit, e)) {
          std::memmove(p + 2, p + 1, static_cast<std::size_t>(e - p));
          ++e;
        } else {
          // No room, and the kana would have to overwrite the terminator.
          if (LoneBeforeZero(p, e)) break;
          std::memmove(p + 2, p + 1, static_cast<std::size_t>(e - p - 1));
        }
      }
      p[0] = static_cast<unsigned char>(k);
      p[1] = static_cast<unsigned char>(n);
      p += 2;
    } else {
      ++p;
    }
  }
  return static_cast<int>(e - start);
}

// How many bytes the text grows by when there is room for all of it: one
// for every kana that takes no sound mark.
std::size_t KanaGrowth(const unsigned char *s, std::size_t n) {
  std::size_t growth = 0, h = 0;
  while (h < n) {
    const unsigned b = s[h];
    if (b < 0xA1 && !IsSjisLead(b)) {
      ++h;
    } else if (IsSjisLead(b)) {
      h += (h + 1 == n && s[n] == 0) ? 1 : 2;
    } else if (b >= 0xF0) {
      h += 2;
    } else {
      int k = b, next = s[h + 1];
      if (Conv_HalfKana_To_EUC_Char(&k, &next) == 0) {
        h += 2;
      } else {
        ++growth;
        ++h;
      }
    }
  }
  return growth;
}

// The same walk in one pass when the text can grow by `growth` bytes: the
// text and the byte at the end position are first moved right by that
// much, then converted from there into place, the writer never passing the
// reader.
int KanaWalkRoomy(unsigned char *start, unsigned char *end, std::size_t growth) {
  const auto n = static_cast<std::size_t>(end - start);
  if (growth != 0) std::memmove(start + growth, start, n + 1);
  const unsigned char *r = start + growth;
  const unsigned char *const rend = start + growth + n;
  unsigned char *w = start;
  while (r < rend) {
    const unsigned b = *r;
    if (b < 0x81) {
      *w++ = *r++;
    } else if (IsSjisLead(b)) {
      if (LoneBeforeZero(r, rend)) {
        *w = *r;
        break;
      }
      int l = r[0], t = r[1];
      SjisToEuc(l, t);
      w[0] = static_cast<unsigned char>(l);
      w[1] = static_cast<unsigned char>(t);
      r += 2;
      w += 2;
    } else if (b >= 0xF0) {
      w[0] = '?';
      if (LoneBeforeZero(r, rend)) break;
      w[1] = '?';
      r += 2;
      w += 2;
    } else if (IsHalfWidthKana(b)) {
      int k = r[0], next = r[1];
      r += Conv_HalfKana_To_EUC_Char(&k, &next) == 0 ? 2 : 1;
      w[0] = static_cast<unsigned char>(k);
      w[1] = static_cast<unsigned char>(next);
      w += 2;
    } else {
      *w++ = *r++;
    }
  }
  return static_cast<int>(n + growth);
}

}  // namespace

int Conv_HalfKana_To_EUC_Char(int *kana, int *next) {
  const int k = *kana, n = *next;
  if (!IsHalfWidthKana(k)) return -1;
  const bool takes_voiced = k == 0xB3 || (k >= 0xB6 && k <= 0xC4) || (k >= 0xCA && k <= 0xCE);
  const bool takes_semivoiced = k >= 0xCA && k <= 0xCE;
  const bool voiced = n == 0xDE && takes_voiced;
  const bool semivoiced = !voiced && n == 0xDF && takes_semivoiced;
  int s1 = HalfKanaTable[k - 0xA1][0];
  int s2 = HalfKanaTable[k - 0xA1][1];
  if (voiced) {
    if ((s2 >= 0x4A && s2 <= 0x67) || (s2 >= 0x6E && s2 <= 0x7A))
      s2 += 1;
    else if (s1 == 0x83 && s2 == 0x45)
      s2 = 0x94;  // ウ -> ヴ
  } else if (semivoiced) {
    if (s2 >= 0x6E && s2 <= 0x7A) s2 += 2;
  }
  SjisToEuc(s1, s2);
  *kana = s1;
  *next = s2;
  return voiced || semivoiced ? 0 : 1;
}

}  // namespace qz

using namespace qz;

extern "C" {

int Conv_ShiftJIS_To_EUC_Str2(unsigned char *start, unsigned char *end, unsigned char *limit) {
  if (!After(end, start)) return static_cast<int>(end - start);
  const auto n = static_cast<std::size_t>(end - start);
  const std::size_t room = After(limit, end) ? static_cast<std::size_t>(limit - end) : 0;
  const std::size_t growth = KanaGrowth(start, n);
  if (growth <= room) return KanaWalkRoomy(start, end, growth);
  return KanaWalkShifting(start, end, limit);
}

}  // extern "C"
