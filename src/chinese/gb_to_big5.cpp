// GB 2312 to Big5 with a choice among candidates by the neighbouring
// characters.
//
// A main-table word above 0xFF is the Big5 code; 0xFF or below is the
// number k of a candidate entry, the bytes from offset word k to offset
// word k + 1 of the candidate area:
//   candidates   two bytes each, lead - 0x3F then trail, all above 0x20
//   n (0..4)     opens the rules that select candidate n, matched against
//                the previous character
//   '=' (0x3D)   the following rules are matched against the next character
//   b t          a rule: the GB character (b + 0x3F, t)
// The first rule that matches decides; without a match candidate 1 stands.
//
// Entries that break this form never make the lookup leave the entry:
// entry 255 (no end offset), offsets past the candidate area or out of
// order, and an empty candidate list give the substitute; a rule that
// selects candidate 0 or a candidate the list does not have gives
// candidate 1, as does a rule met before any candidate number.
#include <cstdint>

#include "chinese/b2g_table.h"
#include "chinese/b2g_writer.h"
#include "qzdbcs32.h"

namespace {

unsigned char PrevCharLead = 0, PrevCharTrail = 0, NextCharLead = 0, NextCharTrail = 0;

struct Neighbours {
  int prev_lead, prev_trail, next_lead, next_trail;
};

std::uint16_t Word(const unsigned char *p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool InGBRange(int lead, int trail) {
  return lead >= 0xA1 && lead <= 0xFA && trail >= 0xA1 && trail <= 0xFE;
}

// Compares the lead first, the trail only when the leads are equal.
bool Matches(int rule_lead, int rule_trail, int lead, int trail) {
  return rule_lead == lead && rule_trail == trail;
}

std::uint16_t ChooseCandidate(int entry, const Neighbours &n) {
  if (entry >= 255) return BIG5_SUBSTITUTE;
  const unsigned char *offsets = GBToBig5Block + G2B_OFFSETS_AT;
  std::size_t first = Word(offsets + 2 * entry);
  std::size_t last = Word(offsets + 2 * (entry + 1));
  if (first > last || last > G2B_CANDIDATE_BYTES) return BIG5_SUBSTITUTE;
  const unsigned char *e = GBToBig5Block + G2B_CANDIDATES_AT + first;
  const unsigned char *f = GBToBig5Block + G2B_CANDIDATES_AT + last;

  const unsigned char *p = e;
  while (p < f && *p > 0x20) ++p;
  const int candidates = static_cast<int>((p - e) / 2);
  if (candidates == 0) return BIG5_SUBSTITUTE;

  int chosen = 0;
  int number = 1;
  bool next_mode = false;
  while (p < f) {
    int x = *p++;
    if (x <= 0x04) {
      number = x;
      next_mode = false;
    } else if (x == 0x3D) {
      next_mode = true;
    } else {
      if (p == f) break;  // a rule cut off by the end of the entry
      int t = *p++;
      bool hit = next_mode ? Matches(x + 0x3F, t, n.next_lead, n.next_trail)
                           : Matches(x + 0x3F, t, n.prev_lead, n.prev_trail);
      if (hit) {
        chosen = number >= 1 && number <= candidates ? number - 1 : 0;
        break;
      }
    }
  }
  const unsigned char *c = e + 2 * chosen;
  return static_cast<std::uint16_t>(((c[0] + 0x3F) & 0xFF) << 8 | c[1]);
}

// The Big5 code of a GB character in range, with its neighbours.
std::uint16_t LookUp(int lead, int trail, const Neighbours &n) {
  std::uint16_t v = Word(GBToBig5Block + 2 * ((lead - 0xA1) * 94 + (trail - 0xA1)));
  return v >= 0x100 ? v : ChooseCandidate(v, n);
}

}  // namespace

extern "C" {

void Conv_SetPrevNextChar(int prevLead, int prevTrail, int nextLead, int nextTrail) {
  PrevCharLead = static_cast<unsigned char>(prevLead & 0xFF);
  PrevCharTrail = static_cast<unsigned char>(prevTrail & 0xFF);
  NextCharLead = static_cast<unsigned char>(nextLead & 0xFF);
  NextCharTrail = static_cast<unsigned char>(nextTrail & 0xFF);
}

int Conv_GB_To_Big5_Char(int *lead, int *trail) {
  if (GBToBig5State == TABLE_FAILED) return 0;
  if (GBToBig5State == TABLE_NOT_TRIED) Conv_LoadB2GTable(DBCODE_BIG5);
  std::uint16_t code = BIG5_SUBSTITUTE;
  if (InGBRange(*lead, *trail)) {
    if (GBToBig5State != TABLE_LOADED) return 0;
    code = LookUp(*lead, *trail, {PrevCharLead, PrevCharTrail, NextCharLead, NextCharTrail});
  }
  *lead = code >> 8;
  *trail = code & 0xFF;
  Conv_SetPrevNextChar(0, 0, 0, 0);
  return code == BIG5_SUBSTITUTE ? -1 : 1;
}

int Conv_GB_To_Big5_Str(unsigned char *start, unsigned char *end) {
  Conv_StartWriter(start);
  if (Conv_LoadB2GTable(DBCODE_BIG5) == -1) return -1;
  // The writer's work done in place with the cursor and history in locals:
  // each output byte goes where its source byte was, so a byte written
  // unchanged needs no store, and the history is the source bytes before.
  unsigned char *p = start;
  unsigned char older = 0, newer = 0;
  while (p < end) {
    unsigned char b = *p;
    if (b < 0xA1) {
      older = newer;
      newer = b;
      ++p;
      continue;
    }
    // A lead byte in the last position takes the byte at end as its trail,
    // unless that is the terminating zero: then the lone lead stays.
    if (p + 1 == end && *end == 0) {
      older = newer;
      newer = b;
      ++p;
      break;
    }
    unsigned char t = p[1];
    std::uint16_t code = BIG5_SUBSTITUTE;
    if (InGBRange(b, t)) {
      std::uint16_t v = Word(GBToBig5Block + 2 * ((b - 0xA1) * 94 + (t - 0xA1)));
      if (v >= 0x100) {
        code = v;
      } else {
        // The next character counts only when both its bytes are in range.
        bool has_next = end - (p + 2) >= 2;
        code = ChooseCandidate(v, {older, newer, has_next ? p[2] : 0, has_next ? p[3] : 0});
      }
    }
    p[0] = static_cast<unsigned char>(code >> 8);
    p[1] = static_cast<unsigned char>(code & 0xFF);
    older = b;
    newer = t;
    p += 2;
  }
  ConvCursor = p;
  ConvHistory[0] = older;
  ConvHistory[1] = newer;
  return 1;
}

}  // extern "C"
