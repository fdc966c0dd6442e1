// GB 2312 to Big5 with a choice among candidates by the neighbouring
// characters.
//
// A main-table word above 0xFF is the Big5 code; 0xFF or below is the
// number of a candidate entry, whose form and choice are described in
// b2g_choice.h.
#include <cstdint>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "chinese/b2g_writer.h"
#include "qzdbcs32.h"

namespace qz {

namespace {

unsigned char PrevCharLead = 0, PrevCharTrail = 0, NextCharLead = 0, NextCharTrail = 0;

// The Big5 code of a GB character in range, with its neighbours.
std::uint16_t LookUp(int lead, int trail, unsigned prev, unsigned next) {
  std::uint16_t v = Load16LE(GBToBig5Block + 2 * G2BMainWord(lead, trail));
  return v >= 0x100 ? v : Conv_ChooseCandidate(GBToBig5Block, v, prev, next);
}

// The Big5 code of the text character b t at p: the next character is the
// two bytes after it when both lie before end.
std::uint16_t TextCharacter(unsigned char *p, unsigned char *end, unsigned b, unsigned t,
                            unsigned char older, unsigned char newer) {
  if (!InG2BMainTable(static_cast<int>(b), static_cast<int>(t))) return BIG5_SUBSTITUTE;
  unsigned next = end - (p + 2) >= 2 ? static_cast<unsigned>(p[2] << 8 | p[3]) : 0;
  return LookUp(static_cast<int>(b), static_cast<int>(t), static_cast<unsigned>(older << 8 | newer),
                next);
}

// The stored conversion of the text character w (lead | trail << 8, the
// lead 0xA1 or above) from the index's codes, 0 where it has candidates.
inline std::uint16_t StoredCode(const std::uint16_t *codes, unsigned w) {
  const int lead = static_cast<int>(w & 0xFF), trail = static_cast<int>(w >> 8);
  return codes[InG2BMainTable(lead, trail) ? G2BMainWord(lead, trail) : G2B_MAIN_WORDS];
}

// The walk with the index (Conv_WalkInPlace walks without it, when the
// index could not be built), with the same result: the history is kept as
// one word (older | newer << 8), runs of bytes below 0x80 are skipped
// eight at a time up to the first byte of 0x80 or above, and only the
// characters with candidates take the full look-up.
void ConvertIndexed(unsigned char *start, unsigned char *end, const B2GIndex *index) {
  const std::uint16_t *codes = index->codes;
  unsigned char *p = start;
  unsigned hist = 0;
#ifdef QZ_X86
  // 64 bytes a turn where the CPU has SSE2, until the last 67; the
  // characters with candidates in a second pass over each block.
  if (end - start >= 68 && CpuVectorLevel() >= 1) {
    unsigned char older = 0, newer = 0;
    p = Conv_WalkBlocksDeferred(
        p, end, &older, &newer, [codes](unsigned w) { return StoredCode(codes, w); },
        [index](unsigned b, unsigned t, unsigned char o, unsigned char n, unsigned next) {
          const int entry = Load16LE(GBToBig5Block + 2 * G2BMainWord(static_cast<int>(b),
                                                                       static_cast<int>(t)));
          return Conv_ChooseCandidateIndexed(index, entry, static_cast<unsigned>(o << 8 | n), next);
        });
    hist = static_cast<unsigned>(older | newer << 8);
  }
#endif
  while (p < end) {
    const unsigned b = *p;
    if (b < 0x80) {
      unsigned char *q = SkipAscii(p + 1, end);
      hist = q - p >= 2 ? Load16LE(q - 2) : (hist >> 8 | static_cast<unsigned>(q[-1]) << 8);
      p = q;
      continue;
    }
    if (b < 0xA1) {
      hist = hist >> 8 | b << 8;
      ++p;
      continue;
    }
    if (end - p < 2) break;
    // Runs of double-byte characters with one form.
    do {
      const std::uint16_t w = Load16LE(p);
      const std::uint16_t out = StoredCode(codes, w);
      if (out != 0) {
        Store16LE(p, out);
      } else {
        const std::uint16_t code =
            TextCharacter(p, end, w & 0xFFu, static_cast<unsigned>(w >> 8),
                          static_cast<unsigned char>(hist & 0xFF), static_cast<unsigned char>(hist >> 8));
        p[0] = static_cast<unsigned char>(code >> 8);
        p[1] = static_cast<unsigned char>(code & 0xFF);
      }
      hist = w;
      p += 2;
    } while (end - p >= 2 && *p >= 0xA1);
  }
  if (p < end && *end != 0) {
    // A lead byte in the last position takes the byte at end as its trail,
    // unless that is the terminating zero: then the lone lead stays.
    const unsigned char b = *p;
    const unsigned char t = *end;
    const std::uint16_t out = StoredCode(codes, static_cast<unsigned>(b | t << 8));
    if (out != 0) {
      Store16LE(p, out);
    } else {
      const std::uint16_t code = TextCharacter(p, end, b, t, static_cast<unsigned char>(hist & 0xFF),
                                               static_cast<unsigned char>(hist >> 8));
      p[0] = static_cast<unsigned char>(code >> 8);
      p[1] = static_cast<unsigned char>(code & 0xFF);
    }
  }
}

}  // namespace

}  // namespace qz

using namespace qz;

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
  if (InG2BMainTable(*lead, *trail)) {
    if (GBToBig5State != TABLE_LOADED) return 0;
    code = LookUp(*lead, *trail, static_cast<unsigned>(PrevCharLead << 8 | PrevCharTrail),
                  static_cast<unsigned>(NextCharLead << 8 | NextCharTrail));
  }
  *lead = code >> 8;
  *trail = code & 0xFF;
  Conv_SetPrevNextChar(0, 0, 0, 0);
  return code == BIG5_SUBSTITUTE ? -1 : 1;
}

int Conv_GB_To_Big5_Str(unsigned char *start, unsigned char *end) {
  if (Conv_LoadB2GTable(DBCODE_BIG5) == -1) return -1;
  if (GBToBig5Index != nullptr)
    ConvertIndexed(start, end, GBToBig5Index);
  else
    Conv_WalkInPlace(start, end, TextCharacter);
  return 1;
}

}  // extern "C"
