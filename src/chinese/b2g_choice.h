// The choice among the Big5 candidates of a GB character, from the
// character before it and the character after it.
//
// A candidate entry of the GB-to-Big5 block is the bytes from offset word
// k to offset word k + 1 of the candidate area:
//   candidates   two bytes each, lead - 0x3F then trail, all above 0x20
//   n (0..4)     opens the rules that select candidate n, matched against
//                the previous character
//   '=' (0x3D)   the following rules are matched against the next character
//   b t          a rule: the GB character (b + 0x3F, t)
// The first rule that matches decides; without a match candidate 1 stands.
//
// Two ways give the same choice: walking the entry's rules in order, and
// an index built once when the block is loaded, which finds the first
// previous-character rule and the first next-character rule naming the
// neighbours with one hash probe each; the earlier of the two decides.
#pragma once

#include <cstdint>

namespace qz {

// One rule in the index: the key (entry, mode, character), its position in
// the entry and the Big5 code it selects.
struct B2GRuleSlot {
  std::uint32_t key;
  std::uint16_t order;
  std::uint16_t code;
};

struct B2GIndex {
  // Candidate 1 of each entry, or the substitute for an entry that breaks
  // the form; entry 255 has no end and is always the substitute.
  std::uint16_t default_code[256];
  // Bit 0: the entry has previous-character rules; bit 1: next-character.
  std::uint8_t modes[256];
  // The conversion of the text characters with a lead from 0xA1 on,
  // indexed by lead | trail << 8 and stored as first byte | second byte
  // << 8: the single Big5 form, or the substitute outside the range; 0
  // where the character has candidates to choose from (or its code is 0),
  // which the string conversion works out in full. (Leads below 0xA1 hold
  // their two bytes unchanged and are not used.) Null in an index built
  // by Conv_BuildB2GRuleIndex.
  std::uint16_t *pairs;
  unsigned shift;  // 32 - log2 of the slot count
  std::uint32_t mask;
  B2GRuleSlot *slots;
};

// The index of the block loaded by Conv_LoadB2GTable; none when it could
// not be built (the walk is used then). Freed by Conv_FreeB2GTables.
extern B2GIndex *GBToBig5Index;

// Neighbours are passed as lead << 8 | trail; 0 is no neighbour.

// The choice by walking the rules of entry in block (the GB-to-Big5 block
// in memory). Never reads outside the block.
std::uint16_t Conv_ChooseCandidateScan(const unsigned char *block, int entry, unsigned prev,
                                       unsigned next);

// Builds the index of block, reading nothing outside it. Null when memory
// is short, or when a malformed block has so many rules that the walk is
// the better use of memory.
B2GIndex *Conv_BuildB2GIndex(const unsigned char *block);
// The same without the pair table (pairs null), for the choice alone.
B2GIndex *Conv_BuildB2GRuleIndex(const unsigned char *block);
void Conv_FreeB2GIndex(B2GIndex *index);

// The choice through the index; the same as the walk over the block the
// index was built from.
std::uint16_t Conv_ChooseCandidateIndexed(const B2GIndex *index, int entry, unsigned prev,
                                          unsigned next);

// The choice for the loaded block: through its index when there is one.
inline std::uint16_t Conv_ChooseCandidate(const unsigned char *block, int entry, unsigned prev,
                                          unsigned next) {
  return GBToBig5Index != nullptr ? Conv_ChooseCandidateIndexed(GBToBig5Index, entry, prev, next)
                                  : Conv_ChooseCandidateScan(block, entry, prev, next);
}

}  // namespace qz
