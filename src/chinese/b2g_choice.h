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
// neighbours in one hash bucket each, without a branch on what it finds;
// the earlier of the two decides.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "chinese/b2g_table.h"
#include "core/cpu_vectors.h"

namespace qz {

// Rules in the index, by a hash of their key (entry, mode, character):
// every key lies in its own bucket, which holds up to eight (the index is
// made large enough for that); a rule's value is its position in the entry
// << 16 | the Big5 code it selects. One bucket is one 64-byte line.
constexpr int B2G_BUCKET_KEYS = 8;
struct alignas(64) B2GRuleBucket {
  std::uint32_t key[B2G_BUCKET_KEYS];
  std::uint32_t value[B2G_BUCKET_KEYS];
};

// The filter of rule keys: one bit for each key in the index, by another
// hash than the buckets'; a key whose bit is clear has no rule, which
// most characters with candidates find (their neighbours name no rule)
// without reading a bucket. 8 KB, for the L1 cache beside the codes.
constexpr int B2G_FILTER_BITS_LOG2 = 16;

struct B2GIndex {
  std::uint64_t filter[(std::size_t{1} << B2G_FILTER_BITS_LOG2) / 64];
  // Candidate 1 of each entry, or the substitute for an entry that breaks
  // the form; entry 255 has no end and is always the substitute.
  std::uint16_t default_code[256];
  // The conversion of each character of the GB-to-Big5 main table, by its
  // main-table word, stored as first byte | second byte << 8: the single
  // Big5 form, or where the character has candidates to choose from its
  // entry number << 8 (a first byte 0, which no Big5 form has), which the
  // string conversion works out in full. One word more, the substitute,
  // for the characters outside the table. Null in an index built by
  // Conv_BuildB2GRuleIndex.
  std::uint16_t *codes;
  unsigned shift;  // 32 - log2 of the bucket count
  B2GRuleBucket *buckets;
  void *bucket_memory;  // what buckets was carved from (aligned within it)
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
// The same without the table of codes (codes null), for the choice alone.
B2GIndex *Conv_BuildB2GRuleIndex(const unsigned char *block);
void Conv_FreeB2GIndex(B2GIndex *index);

// No key is this: an entry number is below 256.
inline constexpr std::uint32_t B2G_EMPTY_KEY = 0xFFFFFFFFu;
// A bucket's value where no key matches: after every rule, choosing nothing.
inline constexpr std::uint32_t B2G_NO_RULE = 0xFFFF0000u;

inline std::uint32_t B2GRuleKey(int entry, int mode, unsigned neighbour) {
  return static_cast<std::uint32_t>(entry) << 17 | static_cast<std::uint32_t>(mode) << 16 |
         (neighbour & 0xFFFF);
}

// The bucket of key.
inline std::size_t Conv_B2GBucketOf(const B2GIndex *index, std::uint32_t key) {
  return (key * 2654435761u) >> index->shift;
}

// The filter bit of key.
inline std::uint32_t Conv_B2GFilterBit(std::uint32_t key) {
  return (key * 0x85EBCA6Bu) >> (32 - B2G_FILTER_BITS_LOG2);
}
// 0 when the index has no rule of key, 1 when it may have one.
inline std::uint64_t Conv_B2GMayHaveRule(const B2GIndex *index, std::uint32_t key) {
  const std::uint32_t bit = Conv_B2GFilterBit(key);
  return index->filter[bit >> 6] >> (bit & 63) & 1;
}

// The value of key in its bucket, or B2G_NO_RULE: every slot compared, no
// early way out (a key is in a bucket once at most).
inline std::uint32_t Conv_FindB2GRule(const B2GIndex *index, std::uint32_t key) {
  const B2GRuleBucket &b = index->buckets[Conv_B2GBucketOf(index, key)];
  std::uint32_t value = B2G_NO_RULE;
  for (int i = 0; i < B2G_BUCKET_KEYS; ++i) value = b.key[i] == key ? b.value[i] : value;
  return value;
}

#ifdef QZ_X86
// The same with the eight keys compared in one vector.
QZ_AVX2_HELPER inline std::uint32_t Conv_FindB2GRuleAvx2(const B2GIndex *index, std::uint32_t key) {
  const B2GRuleBucket &b = index->buckets[Conv_B2GBucketOf(index, key)];
  const __m256i keys = _mm256_load_si256(reinterpret_cast<const __m256i *>(b.key));
  const auto hit = static_cast<unsigned>(
      _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(keys, _mm256_set1_epi32(static_cast<int>(key))))));
  // No branch on the hit: a select with a mask (which rule, if any, is
  // found is anyone's guess).
  const std::uint32_t value = b.value[std::countr_zero(hit) & (B2G_BUCKET_KEYS - 1)];
  const std::uint32_t none = 0u - static_cast<std::uint32_t>(hit == 0);
  return (value & ~none) | (B2G_NO_RULE & none);
}
#endif

// The choice through the index, each key found by find (one of the two
// above); the same as the walk over the block the index was built from.
// Always inlined, so that find inlines into a caller built for AVX2.
template <std::uint32_t (*find)(const B2GIndex *, std::uint32_t)>
[[gnu::always_inline]] inline std::uint16_t Conv_ChooseCandidateWith(const B2GIndex *index, int entry, unsigned prev, unsigned next) {
  if (entry < 0 || entry > 255) return BIG5_SUBSTITUTE;
  // A neighbour 0 names no rule (every rule's lead is 0x60 or more), so
  // both look-ups are made whatever the neighbours; the earlier rule wins,
  // and without one the value's code is ignored for candidate 1. Keys
  // the filter rules out are not looked up.
  const std::uint32_t before_key = B2GRuleKey(entry, 0, prev), after_key = B2GRuleKey(entry, 1, next);
  if ((Conv_B2GMayHaveRule(index, before_key) | Conv_B2GMayHaveRule(index, after_key)) == 0)
    return index->default_code[entry];
  const std::uint32_t before = find(index, before_key);
  const std::uint32_t after = find(index, after_key);
  const std::uint32_t first = after < before ? after : before;
  // Candidate 1 without a rule, by a mask rather than a branch.
  const auto none = static_cast<std::uint16_t>(0u - static_cast<unsigned>(first == B2G_NO_RULE));
  return static_cast<std::uint16_t>((index->default_code[entry] & none) | (first & ~none));
}
inline std::uint16_t Conv_ChooseCandidateIndexed(const B2GIndex *index, int entry, unsigned prev,
                                                 unsigned next) {
  return Conv_ChooseCandidateWith<Conv_FindB2GRule>(index, entry, prev, next);
}

// The choice for the loaded block: through its index when there is one.
inline std::uint16_t Conv_ChooseCandidate(const unsigned char *block, int entry, unsigned prev,
                                          unsigned next) {
  return GBToBig5Index != nullptr ? Conv_ChooseCandidateIndexed(GBToBig5Index, entry, prev, next)
                                  : Conv_ChooseCandidateScan(block, entry, prev, next);
}

}  // namespace qz
