// The candidate index built at load against the walk over the rules, over
// the generated table: the same choice for every entry and the neighbours
// its rules name, and the same text from the string conversion over
// random text, with and without the index.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "chinese/b2g_choice.h"
#include "chinese/b2g_table.h"
#include "exact_buffer.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {

// The GB-to-Big5 block of the generated table as the loader leaves it.
std::vector<unsigned char> GeneratedBlock() {
  std::vector<unsigned char> block(B2G_BLOCK_BYTES, 0);
  std::FILE *f = std::fopen(QZ_TEST_DATA_DIR "/QZB2G.TAB", "rb");
  if (f == nullptr) return {};
  bool ok = std::fseek(f, G2B_BLOCK_POSITION, SEEK_SET) == 0 &&
            std::fread(block.data(), 1, block.size(), f) == block.size();
  std::fclose(f);
  if (!ok) return {};
  for (std::size_t i = 0; i < static_cast<std::size_t>(G2B_MAIN_WORDS); ++i) {
    unsigned v = block[2 * i] | block[2 * i + 1] << 8;
    if (v > 0xFF) {
      v = (v + B2G_BIAS) & 0xFFFF;
      block[2 * i] = static_cast<unsigned char>(v & 0xFF);
      block[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
  }
  return block;
}

unsigned Word(const unsigned char *p) { return p[0] | p[1] << 8; }

// Every neighbour named by a rule of the table (as lead << 8 | trail,
// read as pairs from every position of the candidate area, so rules and
// candidates alike), and their neighbours in code order.
std::vector<unsigned> RuleNeighbours(const std::vector<unsigned char> &block) {
  std::set<unsigned> out = {0, 0x0041, 0xA1A1, 0xFEFE};
  for (std::size_t i = 0; i + 1 < G2B_CANDIDATE_BYTES; ++i) {
    unsigned lead = block[G2B_CANDIDATES_AT + i] + 0x3Fu;
    unsigned v = lead << 8 | block[G2B_CANDIDATES_AT + i + 1];
    if (lead > 0xFF) continue;
    out.insert(v);
    out.insert(v + 1);
    out.insert(v - 1);
  }
  return {out.begin(), out.end()};
}

class CandidateIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = GeneratedBlock();
    ASSERT_FALSE(block_.empty()) << "no generated table in " << QZ_TEST_DATA_DIR;
  }
  std::vector<unsigned char> block_;
};

TEST_F(CandidateIndex, SameChoiceAsTheWalkForEveryEntryAndRuleNeighbour) {
  B2GIndex *index = Conv_BuildB2GIndex(block_.data());
  ASSERT_NE(index, nullptr);
  // The index without the table of codes chooses alike.
  B2GIndex *rules_only = Conv_BuildB2GRuleIndex(block_.data());
  ASSERT_NE(rules_only, nullptr);
  EXPECT_EQ(rules_only->codes, nullptr);
  const std::vector<unsigned> neighbours = RuleNeighbours(block_);
  std::minstd_rand random(4);
  long compared = 0, decided_by_rules = 0;
  for (int entry = 0; entry < 256; ++entry) {
    const std::uint16_t fallback = Conv_ChooseCandidateScan(block_.data(), entry, 0, 0);
    for (unsigned prev : neighbours) {
      // Each previous neighbour with no next, the same as next, and a few
      // random next neighbours from the rules.
      unsigned nexts[] = {0, prev, neighbours[random() % neighbours.size()],
                          neighbours[random() % neighbours.size()]};
      for (unsigned next : nexts) {
        std::uint16_t walked = Conv_ChooseCandidateScan(block_.data(), entry, prev, next);
        ASSERT_EQ(Conv_ChooseCandidateIndexed(index, entry, prev, next), walked)
            << "entry " << entry << " prev " << std::hex << prev << " next " << next;
        std::uint16_t walked_swapped = Conv_ChooseCandidateScan(block_.data(), entry, next, prev);
        ASSERT_EQ(Conv_ChooseCandidateIndexed(index, entry, next, prev), walked_swapped);
        ASSERT_EQ(Conv_ChooseCandidateIndexed(rules_only, entry, prev, next), walked);
        ASSERT_EQ(Conv_ChooseCandidateIndexed(rules_only, entry, next, prev), walked_swapped);
        ++compared;
        decided_by_rules += walked != fallback;
      }
    }
  }
  Conv_FreeB2GIndex(index);
  Conv_FreeB2GIndex(rules_only);
  // The comparison met the rules, not just the defaults.
  EXPECT_GT(decided_by_rules, 1000) << "of " << compared;
}

// Random GB text made of characters with candidates, the neighbours their
// rules name, other GB characters, ASCII and stray bytes.
std::vector<unsigned char> RandomText(const std::vector<unsigned char> &block, std::minstd_rand &random,
                                      std::size_t size) {
  std::vector<unsigned> with_entries;
  for (int i = 0; i < G2B_MAIN_WORDS; ++i)
    if (Word(block.data() + 2 * i) <= 0xFF)
      with_entries.push_back(static_cast<unsigned>((0xA1 + i / 94) << 8 | (0xA1 + i % 94)));
  std::vector<unsigned> neighbours = RuleNeighbours(block);
  std::vector<unsigned char> text;
  while (text.size() < size) {
    unsigned kind = static_cast<unsigned>(random() % 10);
    unsigned c;
    if (kind < 4)
      c = with_entries[random() % with_entries.size()];
    else if (kind < 7)
      c = neighbours[random() % neighbours.size()];
    else if (kind < 8)
      c = static_cast<unsigned>((0xB0 + random() % 0x48) << 8 | (0xA1 + random() % 94));
    else if (kind < 9)
      c = static_cast<unsigned>(0x20 + random() % 0x5F);  // ASCII
    else
      c = static_cast<unsigned>(random() % 256);  // any byte
    if (c > 0xFF) text.push_back(static_cast<unsigned char>(c >> 8));
    text.push_back(static_cast<unsigned char>(c & 0xFF));
  }
  text.resize(size);
  return text;
}

TEST_F(CandidateIndex, StringConversionSameWithAndWithoutTheIndex) {
  Conv_FreeB2GTables();
  auto *copy = static_cast<unsigned char *>(std::malloc(B2G_BLOCK_BYTES));
  std::memcpy(copy, block_.data(), B2G_BLOCK_BYTES);
  GBToBig5Block = copy;
  GBToBig5State = TABLE_LOADED;
  B2GIndex *index = Conv_BuildB2GIndex(copy);
  ASSERT_NE(index, nullptr);
  std::minstd_rand random(7);
  for (int round = 0; round < 200; ++round) {
    // Sizes from a few bytes to a few thousand; some ranges end in a lone
    // lead before a zero, some before another byte.
    std::size_t size = 1 + random() % (round < 100 ? 40 : 4000);
    std::vector<unsigned char> text = RandomText(block_, random, size);
    unsigned char after = round % 3 == 0 ? 0 : static_cast<unsigned char>(random() % 256);
    ExactBuffer<> indexed(size + 1), walked(size + 1);
    for (std::size_t i = 0; i < size; ++i) indexed[i] = walked[i] = text[i];
    indexed[size] = walked[size] = after;

    GBToBig5Index = index;
    ASSERT_EQ(Conv_GB_To_Big5_Str(indexed.data(), indexed.data() + size), 1);
    GBToBig5Index = nullptr;
    ASSERT_EQ(Conv_GB_To_Big5_Str(walked.data(), walked.data() + size), 1);
    for (std::size_t i = 0; i <= size; ++i)
      ASSERT_EQ(indexed[i], walked[i]) << "round " << round << " byte " << i;
  }
  GBToBig5Index = index;
  Conv_FreeB2GTables();  // frees the index too
  EXPECT_EQ(GBToBig5Index, nullptr);
}

TEST_F(CandidateIndex, MalformedBlocksIndexedOrWalkedAlike) {
  // Overlapping entries: every offset 0 except a long last entry, so each
  // entry from 0 to 253 is empty and 254 covers the area; then every
  // entry covering the whole area (more rules than the index takes).
  std::vector<unsigned char> block = block_;
  for (int k = 0; k < 256; ++k) {
    block[G2B_OFFSETS_AT + 2 * k] = 0;
    block[G2B_OFFSETS_AT + 2 * k + 1] = 0;
  }
  block[G2B_OFFSETS_AT + 2 * 255] = static_cast<unsigned char>(G2B_CANDIDATE_BYTES & 0xFF);
  block[G2B_OFFSETS_AT + 2 * 255 + 1] = static_cast<unsigned char>(G2B_CANDIDATE_BYTES >> 8);
  B2GIndex *index = Conv_BuildB2GIndex(block.data());
  ASSERT_NE(index, nullptr);
  for (unsigned prev : RuleNeighbours(block))
    for (int entry : {0, 253, 254, 255})
      ASSERT_EQ(Conv_ChooseCandidateIndexed(index, entry, prev, prev),
                Conv_ChooseCandidateScan(block.data(), entry, prev, prev));
  Conv_FreeB2GIndex(index);
}

}  // namespace
