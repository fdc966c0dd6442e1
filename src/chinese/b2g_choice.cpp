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

constexpr std::uint32_t B2G_EMPTY_KEY = 0xFFFFFFFFu;
// More rules than this only come from a malformed block (entries that
// overlap); such a block is walked instead.
constexpr std::size_t B2G_MAX_INDEXED_RULES = 1u << 16;

std::uint32_t Key(int entry, int mode, unsigned neighbour) {
  return static_cast<std::uint32_t>(entry) << 17 | static_cast<std::uint32_t>(mode) << 16 |
         (neighbour & 0xFFFF);
}

std::uint32_t Slot(const B2GIndex *index, std::uint32_t key) {
  return (key * 2654435761u) >> index->shift;
}

const B2GRuleSlot *Find(const B2GIndex *index, std::uint32_t key) {
  std::uint32_t s = Slot(index, key);
  for (;;) {
    const B2GRuleSlot &slot = index->slots[s];
    if (slot.key == key) return &slot;
    if (slot.key == B2G_EMPTY_KEY) return nullptr;
    s = (s + 1) & index->mask;
  }
}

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

B2GIndex *Conv_BuildB2GRuleIndex(const unsigned char *block) {
  auto *index = static_cast<B2GIndex *>(std::malloc(sizeof(B2GIndex)));
  if (index == nullptr) return nullptr;
  index->pairs = nullptr;

  // Defaults, and an upper bound of the rule count for the slot table.
  // The entries that hold candidates, found once for both passes.
  Entry entries[255];
  bool usable[255];
  std::size_t rules = 0;
  for (int k = 0; k < 256; ++k) {
    index->default_code[k] = BIG5_SUBSTITUTE;
    index->modes[k] = 0;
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

  // At most half the slots in use, so that a miss ends after a probe or two.
  unsigned bits = 6;
  while ((std::size_t{1} << bits) < 2 * rules) ++bits;
  const std::size_t count = std::size_t{1} << bits;
  index->shift = 32 - bits;
  index->mask = static_cast<std::uint32_t>(count - 1);
  index->slots = static_cast<B2GRuleSlot *>(std::malloc(count * sizeof(B2GRuleSlot)));
  if (index->slots == nullptr) {
    std::free(index);
    return nullptr;
  }
  // Every slot empty: a key of all ones (what else an empty slot holds is
  // never read).
  static_assert(B2G_EMPTY_KEY == 0xFFFFFFFFu);
  std::memset(index->slots, 0xFF, count * sizeof(B2GRuleSlot));

  for (int k = 0; k < 255; ++k) {
    if (!usable[k]) continue;
    const Entry &entry = entries[k];
    std::uint16_t order = 0;
    ForEachRule(entry.begin, entry.rules, entry.end, entry.Candidates(), [&](const Rule &rule) {
      const std::uint32_t key = Key(k, rule.mode, rule.neighbour);
      std::uint32_t s = Slot(index, key);
      while (index->slots[s].key != B2G_EMPTY_KEY && index->slots[s].key != key)
        s = (s + 1) & index->mask;
      // Only the first rule naming a neighbour can ever decide.
      if (index->slots[s].key == B2G_EMPTY_KEY) {
        index->slots[s] = {key, order, rule.code};
        index->modes[k] = static_cast<std::uint8_t>(index->modes[k] | (1 << rule.mode));
      }
      ++order;
    });
  }
  return index;
}

B2GIndex *Conv_BuildB2GIndex(const unsigned char *block) {
  B2GIndex *index = Conv_BuildB2GRuleIndex(block);
  if (index == nullptr) return nullptr;
  index->pairs = static_cast<std::uint16_t *>(std::malloc(65536 * sizeof(std::uint16_t)));
  if (index->pairs == nullptr) {
    Conv_FreeB2GIndex(index);
    return nullptr;
  }
  // Row by row of the second byte: the single bytes, the substitute for
  // every lead, then the main table's characters over it.
  const auto stored = [](std::uint16_t code) { return static_cast<std::uint16_t>(code >> 8 | (code & 0xFF) << 8); };
  for (unsigned trail = 0; trail < 256; ++trail) {
    std::uint16_t *row = index->pairs + (trail << 8);
    // A single byte and the byte after it stay as they are.
    for (unsigned lead = 0; lead < 0xA1; ++lead) row[lead] = static_cast<std::uint16_t>(trail << 8 | lead);
    for (unsigned lead = 0xA1; lead < 0x100; ++lead) row[lead] = stored(BIG5_SUBSTITUTE);
    for (int lead = 0xA1; InG2BMainTable(lead, static_cast<int>(trail)); ++lead) {
      std::uint16_t code = Load16LE(block + 2 * G2BMainWord(lead, static_cast<int>(trail)));
      if (code < 0x100) code = 0;
      row[lead] = stored(code);
    }
  }
  return index;
}

void Conv_FreeB2GIndex(B2GIndex *index) {
  if (index == nullptr) return;
  std::free(index->pairs);
  std::free(index->slots);
  std::free(index);
}

std::uint16_t Conv_ChooseCandidateIndexed(const B2GIndex *index, int entry, unsigned prev,
                                          unsigned next) {
  if (entry < 0 || entry > 255) return BIG5_SUBSTITUTE;
  std::uint16_t code = index->default_code[entry];
  const unsigned modes = index->modes[entry];
  if (modes == 0) return code;
  unsigned best = 0x10000;
  if ((modes & 1) && prev != 0) {
    if (const B2GRuleSlot *r = Find(index, Key(entry, 0, prev))) {
      best = r->order;
      code = r->code;
    }
  }
  if ((modes & 2) && next != 0) {
    if (const B2GRuleSlot *r = Find(index, Key(entry, 1, next))) {
      if (r->order < best) code = r->code;
    }
  }
  return code;
}

}  // namespace qz
