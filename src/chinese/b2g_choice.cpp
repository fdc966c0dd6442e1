// The candidate choice: the walk over an entry's rules, and the index that
// gives the same answers without the walk.
//
// Entries that break the form never make either leave the entry: entry
// 255 (no end offset), offsets past the candidate area or out of order,
// and an empty candidate list give the substitute; a rule that selects
// candidate 0 or a candidate the list does not have gives candidate 1, as
// does a rule met before any candidate number.
#include "chinese/b2g_choice.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "chinese/b2g_table.h"

namespace qz {

B2GIndex *GBToBig5Index = nullptr;

namespace {

std::uint16_t Candidate(const unsigned char *e, int index) {
  const unsigned char *c = e + 2 * index;
  return static_cast<std::uint16_t>(((c[0] + 0x3F) & 0xFF) << 8 | c[1]);
}

// An entry in the candidate area: its candidates [begin, rules), two bytes
// each, then its rules [rules, end).
struct Entry {
  const unsigned char *begin, *rules, *end;
  int Candidates() const { return static_cast<int>((rules - begin) / 2); }
};

// Entry number entry of block; false when it breaks the form.
bool FindEntry(const unsigned char *block, int entry, Entry *out) {
  if (entry < 0 || entry >= 255) return false;
  const unsigned char *offsets = block + G2B_OFFSETS_AT;
  const std::size_t first = Load16LE(offsets + 2 * entry);
  const std::size_t last = Load16LE(offsets + 2 * (entry + 1));
  if (first > last || last > G2B_CANDIDATE_BYTES) return false;
  out->begin = block + G2B_CANDIDATES_AT + first;
  out->end = block + G2B_CANDIDATES_AT + last;
  const unsigned char *p = out->begin;
  while (p < out->end && *p > 0x20) ++p;
  out->rules = p;
  return true;
}

// More rules than this only come from a malformed block (entries that
// overlap); such a block is walked instead.
constexpr std::size_t B2G_MAX_INDEXED_RULES = 1u << 16;

// One rule of an entry as the walk meets it.
struct Rule {
  int mode;  // 0 previous, 1 next
  unsigned neighbour;
  std::uint16_t code;
};

// Calls visit(rule) for each rule of the entry in order, those that can
// match a neighbour (a lead of 0x100 or more can not).
template <typename Visit>
void ForEachRule(const unsigned char *e, const unsigned char *p, const unsigned char *f,
                 int candidates, Visit visit) {
  int number = 1;
  int mode = 0;
  while (p < f) {
    int x = *p++;
    if (x <= 0x04) {
      number = x;
      mode = 0;
    } else if (x == 0x3D) {
      mode = 1;
    } else {
      if (p == f) break;
      int t = *p++;
      int lead = x + 0x3F;
      if (lead > 0xFF) continue;
      int chosen = number >= 1 && number <= candidates ? number - 1 : 0;
      visit(Rule{mode, static_cast<unsigned>(lead << 8 | t), Candidate(e, chosen)});
    }
  }
}

}  // namespace

std::uint16_t Conv_ChooseCandidateScan(const unsigned char *block, int entry, unsigned prev,
                                       unsigned next) {
  Entry entry_bytes;
  if (!FindEntry(block, entry, &entry_bytes)) return BIG5_SUBSTITUTE;
  const unsigned char *e = entry_bytes.begin, *p = entry_bytes.rules, *f = entry_bytes.end;
  const int prev_lead = static_cast<int>(prev >> 8), prev_trail = static_cast<int>(prev & 0xFF);
  const int next_lead = static_cast<int>(next >> 8), next_trail = static_cast<int>(next & 0xFF);
  const int candidates = entry_bytes.Candidates();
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
      // The lead is compared first, the trail only when the leads agree.
      bool hit = next_mode ? x + 0x3F == next_lead && t == next_trail
                           : x + 0x3F == prev_lead && t == prev_trail;
      if (hit) {
        chosen = number >= 1 && number <= candidates ? number - 1 : 0;
        break;
      }
    }
  }
  return Candidate(e, chosen);
}

namespace {

// Puts the first rule naming each key of the usable entries into buckets
// (count of them, a power of two); false when a bucket would hold more
// than eight. Every slot starts empty: a key of all ones, whose value is
// never read.
bool FillBuckets(B2GIndex *index, const Entry *entries, const bool *usable, std::size_t count) {
  static_assert(B2G_EMPTY_KEY == 0xFFFFFFFFu);
  std::memset(index->buckets, 0xFF, count * sizeof(B2GRuleBucket));
  std::memset(index->filter, 0, sizeof index->filter);
  bool fits = true;
  for (int k = 0; k < 255 && fits; ++k) {
    if (!usable[k]) continue;
    const Entry &entry = entries[k];
    std::uint32_t order = 0;
    ForEachRule(entry.begin, entry.rules, entry.end, entry.Candidates(), [&](const Rule &rule) {
      const std::uint32_t key = B2GRuleKey(k, rule.mode, rule.neighbour);
      const std::uint32_t bit = Conv_B2GFilterBit(key);
      index->filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
      B2GRuleBucket &b = index->buckets[Conv_B2GBucketOf(index, key)];
      int j = 0;
      while (j < B2G_BUCKET_KEYS && b.key[j] != B2G_EMPTY_KEY && b.key[j] != key) ++j;
      if (j == B2G_BUCKET_KEYS) {
        fits = false;
      } else if (b.key[j] == B2G_EMPTY_KEY) {
        // Only the first rule naming a neighbour can ever decide.
        b.key[j] = key;
        b.value[j] = order << 16 | rule.code;
      }
      ++order;
    });
  }
  return fits;
}

}  // namespace

B2GIndex *Conv_BuildB2GRuleIndex(const unsigned char *block) {
  auto *index = static_cast<B2GIndex *>(std::malloc(sizeof(B2GIndex)));
  if (index == nullptr) return nullptr;
  index->codes = nullptr;

  // Defaults, and an upper bound of the rule count for the buckets.
  // The entries that hold candidates, found once for every pass.
  Entry entries[255];
  bool usable[255];
  std::size_t rules = 0;
  for (int k = 0; k < 256; ++k) {
    index->default_code[k] = BIG5_SUBSTITUTE;
    if (k == 255) break;
    Entry &entry = entries[k];
    usable[k] = FindEntry(block, k, &entry) && entry.Candidates() != 0;
    if (!usable[k]) continue;
    index->default_code[k] = Candidate(entry.begin, 0);
    rules += static_cast<std::size_t>(entry.end - entry.rules) / 2;
  }
  if (rules > B2G_MAX_INDEXED_RULES) {
    std::free(index);
    return nullptr;
  }

  // Buckets for four rules each on average to begin with, doubled until
  // no bucket needs more than eight (a doubling or two for a real table;
  // past 2^16 buckets, 4 MB, the walk is used instead).
  unsigned bits = 1;
  while ((std::size_t{1} << bits) * 4 < rules) ++bits;
  index->bucket_memory = nullptr;
  for (;; ++bits) {
    const std::size_t count = std::size_t{1} << bits;
    std::free(index->bucket_memory);
    index->bucket_memory = bits > 16 ? nullptr : std::malloc((count + 1) * sizeof(B2GRuleBucket));
    if (index->bucket_memory == nullptr) {
      std::free(index);
      return nullptr;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(index->bucket_memory);
    index->buckets = reinterpret_cast<B2GRuleBucket *>(
        (at + alignof(B2GRuleBucket) - 1) & ~std::uintptr_t{alignof(B2GRuleBucket) - 1});
    index->shift = 32 - bits;
    if (FillBuckets(index, entries, usable, count)) break;
  }
  return index;
}

B2GIndex *Conv_BuildB2GIndex(const unsigned char *block) {
  B2GIndex *index = Conv_BuildB2GRuleIndex(block);
  if (index == nullptr) return nullptr;
  index->codes = static_cast<std::uint16_t *>(std::malloc((G2B_MAIN_WORDS + 1) * sizeof(std::uint16_t)));
  if (index->codes == nullptr) {
    Conv_FreeB2GIndex(index);
    return nullptr;
  }
  for (int w = 0; w <= G2B_MAIN_WORDS; ++w) {
    std::uint16_t code = w < G2B_MAIN_WORDS ? Load16LE(block + 2 * w) : BIG5_SUBSTITUTE;
    // An entry number (below 0x100) comes out as entry << 8.
    index->codes[w] = static_cast<std::uint16_t>(code >> 8 | (code & 0xFF) << 8);
  }
  return index;
}

void Conv_FreeB2GIndex(B2GIndex *index) {
  if (index == nullptr) return;
  std::free(index->codes);
  std::free(index->bucket_memory);
  std::free(index);
}

}  // namespace qz
