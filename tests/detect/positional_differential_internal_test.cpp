// DbcsIsCurrentCode2 against its first form (positional_reference.h), call
// for call: long sequences of calls with pieces of real text and of bytes
// chosen from the rows the GB and Big5 rules look at, every mode, nearby
// and distant positions, repeated and changing contexts, measured and given
// lengths. After every call the verdict and the whole memory record must be
// the same as the reference's.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "detect/detect.h"
#include "patterns.h"
#include "positional_reference.h"
#include "qzdbcs32.h"

using namespace qz;

namespace {

bool Same(const DetectMemoryRecord &a, const DetectMemoryRecord &b) {
  return a.LastX == b.LastX && a.LastY == b.LastY && a.LastVerdict == b.LastVerdict &&
         a.YesCount == b.YesCount && a.NoCount == b.NoCount && a.LastContext == b.LastContext;
}

std::string Show(const DetectMemoryRecord &m) {
  return "{" + std::to_string(m.LastX) + ", " + std::to_string(m.LastY) + ", " + std::to_string(m.LastVerdict) +
         ", " + std::to_string(m.YesCount) + ", " + std::to_string(m.NoCount) + ", " +
         std::to_string(m.LastContext) + "}";
}

class PositionalDifferential : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = DetectMemory; }
  void TearDown() override { DetectMemory = saved_; }

 private:
  DetectMemoryRecord saved_{};
};

Bytes LoadSample(const char *name) {
  std::ifstream in(std::string(QZ_DETECT_FIXTURE_DIR) + "/samples/" + name + ".txt", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A piece of bytes from the cells the rules single out: GB rows 0xA1..0xA9
// and 0xD7, empty rows, the Big5 leads 0xA3, 0xA4, 0xA5, 0xC8 and 0xF9,
// repeated 0xA1 symbols, runs of row 0xA2, low trails, single bytes, zeros.
Bytes RandomPiece(std::mt19937 &rng) {
  std::uniform_int_distribution<int> any(0, 255), size_of(0, 24);
  auto pick = [&](std::initializer_list<int> values) {
    auto it = values.begin();
    std::advance(it, any(rng) % static_cast<int>(values.size()));
    return static_cast<unsigned char>(*it);
  };
  Bytes piece;
  const int units = size_of(rng);
  const unsigned char repeated = pick({0xB0, 0xC0, 0xDC, 0xE2, 0xA1, 0xF0});
  for (int u = 0; u < units; ++u) {
    switch (any(rng) % 8) {
      case 0: piece = piece + Bytes{0xA1, repeated}; break;
      case 1: piece = piece + Bytes{0xA2, pick({0xAF, 0xB0, 0xB1, 0xC5, 0xE3, 0xFC, 0xFD})}; break;
      case 2:
        piece = piece + Bytes{pick({0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xC8, 0xD7, 0xF8, 0xF9}),
                              static_cast<unsigned char>(0x80 + any(rng) % 0x80)};
        break;
      case 3: piece = piece + Bytes{static_cast<unsigned char>(0xB0 + any(rng) % 0x27), pick({0x40, 0x41, 0x7F, 0x80, 0xA0, 0xA1})}; break;
      case 4: piece.push_back(pick({0x00, 0x20, 0x41, 0x80, 0x8E, 0xA0, 0xA1, 0xEB, 0xFF})); break;
      case 5: piece = piece + Bytes{0xF9, pick({0xDC, 0xDD, 0xFE})}; break;
      default:
        piece = piece + Bytes{static_cast<unsigned char>(0xA1 + any(rng) % 0x5F),
                              static_cast<unsigned char>(any(rng))};
        break;
    }
  }
  return piece;
}

TEST_F(PositionalDifferential, SequencesOfCalls) {
  const Bytes samples[] = {LoadSample("gb"), LoadSample("big5"), LoadSample("sjis"), LoadSample("eucjp")};
  for (const auto &sample : samples) ASSERT_GT(sample.size(), 1500u) << "sample missing";
  constexpr int kCodings[] = {DBCODE_GB, DBCODE_GB, DBCODE_GB, DBCODE_BIG5, DBCODE_BIG5,
                              DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_KS};
  std::mt19937 rng(5150);
  std::uniform_int_distribution<int> any(0, 1 << 20);
  for (int sequence = 0; sequence < 300; ++sequence) {
    DetectMemoryRecord reference = DETECT_MEMORY_INITIAL;
    if (sequence % 7 == 3) reference = {5, 6, 0, INT_MAX - 1, 3, 0};
    if (sequence % 7 == 5) reference = {-3, 20, 1, 1, 40, 2};
    DetectMemory = reference;
    int x = 0, y = 0;
    for (int call = 0; call < 60; ++call) {
      const int coding = kCodings[any(rng) % 8];
      const int mode = any(rng) % 9 == 0 ? 5 : any(rng) % 3;
      const int context = any(rng) % 10 == 0 ? any(rng) % 4 : 1;
      // Mostly small steps (near, or not moved at all), now and then a jump.
      switch (any(rng) % 6) {
        case 0: break;
        case 1: x += 1; break;
        case 2: x += 8 + any(rng) % 40; break;
        case 3: y += 16; x = 0; break;
        case 4: x = any(rng) % 700; y = any(rng) % 40; break;
        default: x += 16; break;
      }
      Bytes piece;
      if (any(rng) % 2 == 0) {
        const Bytes &sample = samples[any(rng) % 4];
        const auto start = static_cast<std::size_t>(any(rng)) % sample.size();
        const auto size = std::min<std::size_t>(static_cast<std::size_t>(any(rng) % 40), sample.size() - start);
        piece.assign(sample.begin() + static_cast<long>(start), sample.begin() + static_cast<long>(start + size));
      } else {
        piece = RandomPiece(rng);
      }
      // A measured length reads the piece as a string: it gets a terminator.
      const bool measured = any(rng) % 5 == 0;
      auto buf = Exact(piece, measured ? 1 : 0);
      const int len = measured ? -1 : static_cast<int>(piece.size());
      const DetectMemoryRecord before = DetectMemory;
      const int fast = DbcsIsCurrentCode2(coding, buf.data(), len, x, y, context, mode);
      const int slow = positional_reference::Judge(reference, coding, buf.data(), len, x, y, context, mode);
      ASSERT_TRUE(fast == slow && Same(DetectMemory, reference))
          << "sequence " << sequence << ", call " << call << ": coding " << coding << ", mode " << mode
          << ", context " << context << ", at (" << x << ", " << y << "), len " << len << ": " << Hex(piece)
          << "\n  memory before " << Show(before) << "\n  verdict " << fast << ", memory " << Show(DetectMemory)
          << "\n  first form " << slow << ", memory " << Show(reference);
    }
  }
}

// Every GB pair in every mode, alone and after each 0xA1 and 0xA2 pair, far
// from the previous call: the row rules and the run counters cell by cell.
TEST_F(PositionalDifferential, EveryGBCell) {
  for (int mode : {0, 1, 2}) {
    for (int lead = 0xA1; lead <= 0xFF; ++lead) {
      for (int trail = 0x40; trail <= 0xFF; ++trail) {
        const Bytes cell = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        for (const Bytes &piece : {cell, Rep(3, {lead, trail}), One({0xA1, trail}) + cell + cell,
                                   cell + Rep(2, {0xA1, trail}),
                                   One({0xA2, 0xB5, 0xA2, 0xB6, 0xA2, 0xB7}) + cell + Rep(2, {0xB0, 0xA1})}) {
          // Counts that say no to open pieces, and counts that do not.
          for (const DetectMemoryRecord &start : {DetectMemoryRecord{0, 0, 1, 1, 5, 9}, DetectMemoryRecord{0, 0, 1, 5, 1, 9}}) {
            DetectMemoryRecord reference = start;
            DetectMemory = start;
            auto buf = Exact(piece);
            const int len = static_cast<int>(piece.size());
            const int fast = DbcsIsCurrentCode2(DBCODE_GB, buf.data(), len, 500, 500, 9, mode);
            const int slow = positional_reference::Judge(reference, DBCODE_GB, buf.data(), len, 500, 500, 9, mode);
            ASSERT_TRUE(fast == slow && Same(DetectMemory, reference))
                << "mode " << mode << ": " << Hex(piece) << ": " << fast << " " << Show(DetectMemory)
                << ", first form " << slow << " " << Show(reference);
          }
        }
      }
    }
  }
}

}  // namespace
