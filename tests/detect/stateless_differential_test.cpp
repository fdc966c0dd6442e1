// DbcsIsCurrentCode against the first, byte-at-a-time form of the same scan
// (stateless_reference.h): the same verdict for every coding, on random runs
// built to cross block seams in every way, and on the real-text samples at
// every length. Every call gets a block of exactly len + 1 bytes, so a read
// outside [0, len] is caught by the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "patterns.h"
#include "qzdbcs32.h"
#include "stateless_reference.h"

namespace {

constexpr int kCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS, DBCODE_KS};

// Both detectors on the first len bytes of text, in a block of len + 1
// bytes whose last byte is text[len] (or after, past the text's end).
// Returns true when they agree.
bool Agree(int coding, const Bytes &text, std::size_t len, unsigned char after, int *verdict) {
  ExactBuffer<> buf(len + 1);
  for (std::size_t i = 0; i < len; ++i) buf[i] = text[i];
  buf[len] = len < text.size() ? text[len] : after;
  const int fast = DbcsIsCurrentCode(coding, buf.data(), static_cast<int>(len));
  const int slow = stateless_reference::Detect(coding, buf.data(), static_cast<int>(len));
  *verdict = fast;
  return fast == slow;
}

// Checks every length of text (beyond 400 bytes, every 13th and the whole);
// returns how many (coding, length) calls said yes, so that callers can see
// both verdicts were met.
int CheckEveryLength(const Bytes &text, unsigned char after, const std::string &what) {
  int yes = 0;
  for (int coding : kCodings) {
    for (std::size_t len = 0; len <= text.size();
         len = len < 400 || len == text.size() ? len + 1 : std::min(len + 13, text.size())) {
      int verdict = 0;
      if (!Agree(coding, text, len, after, &verdict)) {
        ADD_FAILURE() << what << ": coding " << coding << ", len " << len << ", fast says " << verdict
                      << ": " << Hex(Bytes(text.begin(), text.begin() + static_cast<long>(len)));
        return yes;
      }
      yes += verdict;
    }
  }
  return yes;
}

// Random runs made of pieces that matter to the scan: runs of unit-starting
// bytes of every length (so that leads fall on odd and even positions on
// both sides of a block seam), lone 0x81..0xA0 bytes, good and bad trails,
// ASCII runs, zero bytes, and plain pairs of each coding.
Bytes RandomRun(std::mt19937 &rng, std::size_t size, int bad_per_mille) {
  std::uniform_int_distribution<int> per_mille(0, 999), byte(0, 255);
  auto pick = [&](std::initializer_list<int> values) {
    auto it = values.begin();
    std::advance(it, per_mille(rng) % static_cast<int>(values.size()));
    return static_cast<unsigned char>(*it);
  };
  Bytes run;
  while (run.size() < size) {
    const int kind = per_mille(rng);
    if (kind < bad_per_mille) {
      // Something that may count as bad in some coding.
      switch (per_mille(rng) % 6) {
        case 0: run = run + Bytes{0xB0, pick({0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0})}; break;
        case 1: run.push_back(pick({0x81, 0x8E, 0x9F, 0xA0})); break;
        case 2: run.push_back(0x00); break;
        case 3: run.push_back(pick({0x01, 0x41, 0x7F, 0x80})); break;
        case 4: run.push_back(static_cast<unsigned char>(byte(rng))); break;
        default: run = run + Bytes{pick({0x82, 0x88, 0x9F}), pick({0x40, 0x9F, 0xA1, 0xFC})}; break;
      }
    } else if (kind < 700) {
      // A run of 0xA1..0xFF bytes of any length.
      const int n = 1 + per_mille(rng) % 70;
      for (int i = 0; i < n; ++i) run.push_back(static_cast<unsigned char>(0xA1 + per_mille(rng) % 0x5F));
    } else if (kind < 850) {
      const int n = 1 + per_mille(rng) % 40;
      for (int i = 0; i < n; ++i) run.push_back(static_cast<unsigned char>(0x20 + per_mille(rng) % 0x5F));
    } else {
      run = run + Bytes{static_cast<unsigned char>(0xA1 + per_mille(rng) % 0x5F),
                        static_cast<unsigned char>(0x40 + per_mille(rng) % 0xC0)};
    }
  }
  run.resize(size);
  return run;
}

TEST(StatelessDifferential, RandomRunsEveryLength) {
  std::mt19937 rng(77031);
  std::uniform_int_distribution<int> size_of(0, 330), per_mille(0, 999);
  const int bad_rates[] = {0, 2, 10, 40, 150};
  int yes = 0, calls = 0;
  for (int round = 0; round < 400; ++round) {
    const auto size = static_cast<std::size_t>(size_of(rng));
    Bytes run = RandomRun(rng, size, bad_rates[round % 5]);
    // Now and then one bad unit first, so that GB and EUC-JIS scan on.
    if (round % 3 == 1) run = Bytes{0xB0, 0x41} + run;
    if (round % 3 == 2) run = Bytes{0x8E, 0x41} + run;
    const auto after = static_cast<unsigned char>(per_mille(rng) % 2 ? 0 : per_mille(rng) % 256);
    yes += CheckEveryLength(run, after, "round " + std::to_string(round));
    calls += static_cast<int>(std::size(kCodings) * (run.size() + 1));
    if (HasFailure()) return;
  }
  // Both verdicts were met many times.
  EXPECT_GT(yes, calls / 10);
  EXPECT_LT(yes, calls - calls / 10);
}

// Every byte value in every position of a run of pairs, at a block seam.
TEST(StatelessDifferential, EveryByteAtEverySeamPosition) {
  for (std::size_t at = 0; at < 84; ++at) {
    for (int b = 0; b < 256; ++b) {
      // Leads on even and on odd positions, with no, one and two bad units
      // first (so that every coding is still counting at the seams).
      const Bytes backgrounds[] = {
          Rep(45, {0xB0, 0xA1}),
          Rep(45, {0xB0, 0x41}),
          One({0xB0, 0x41}) + Rep(45, {0xC4, 0xE3}),
          One({0x41}) + Rep(45, {0xB0, 0xA1}),
          One({0x41, 0xB0, 0x41, 0x8E, 0xA1}) + Rep(45, {0xB0, 0xA1}),
      };
      for (const Bytes &background : backgrounds) {
        Bytes run = background;
        if (at >= run.size()) continue;
        run[at] = static_cast<unsigned char>(b);
        for (std::size_t len : {at + 1, std::size_t{65}, run.size()}) {
          if (len > run.size()) continue;
          for (int coding : kCodings) {
            int verdict = 0;
            ASSERT_TRUE(Agree(coding, run, len, 0xA1, &verdict))
                << "coding " << coding << ", byte " << b << " at " << at << ", len " << len;
          }
        }
      }
    }
  }
}

// Two short events at every pair of nearby positions over the first block
// seams, checked at every length around them: what a block counts up to
// its seam must match what the bytes after it see.
TEST(StatelessDifferential, TwoEventsNearSeams) {
  const Bytes events[] = {{0xB0, 0x00}, {0xB0, 0x41}, {0x8E, 0xA1}, {0x00},
                          {0xA1},       {0x82, 0xA1}, {0xB0, 0xA0}};
  const Bytes backgrounds[] = {Rep(48, {0xB0, 0xA1}), Ascii(std::string(96, 'q')),
                               One({0x41}) + Rep(48, {0xC4, 0xE3})};
  for (const Bytes &background : backgrounds) {
    for (std::size_t i = 0; i < 72; ++i) {
      for (std::size_t j = i + 1; j <= i + 7; ++j) {
        for (const Bytes &first : events) {
          for (const Bytes &second : events) {
            Bytes run = background;
            if (j + second.size() > run.size()) continue;
            std::copy(first.begin(), first.end(), run.begin() + static_cast<long>(i));
            std::copy(second.begin(), second.end(), run.begin() + static_cast<long>(j));
            for (std::size_t len = std::max<std::size_t>(j, 15); len <= j + 7 && len <= run.size(); ++len) {
              for (int coding : kCodings) {
                int verdict = 0;
                ASSERT_TRUE(Agree(coding, run, len, 0xA1, &verdict))
                    << "coding " << coding << ", len " << len << ": " << Hex(first) << " at " << i << ", "
                    << Hex(second) << " at " << j;
              }
            }
          }
        }
      }
    }
  }
}

// A lead as the last byte of a block, then long ASCII runs: the pair it
// makes is counted before any block is passed over as plain ASCII.
TEST(StatelessDifferential, LeadBeforeAsciiBlocks) {
  const Bytes firsts[] = {{}, {0x41}, {0x41, 0xB0, 0x41}, {0x8E, 0xA1, 0x8E, 0xA1}};
  for (std::size_t pairs = 0; pairs < 40; ++pairs) {
    for (const Bytes &first : firsts) {
      for (std::size_t ascii : {1, 63, 64, 65, 128, 150}) {
        const Bytes run = first + Rep(static_cast<int>(pairs), {0xB0, 0xA1}) + One({0xB0}) +
                          Ascii(std::string(ascii, 'x')) + Rep(30, {0xB0, 0xA1}) + Rep(3, {0xB0, 0x41});
        for (std::size_t len = 60; len <= run.size(); ++len) {
          for (int coding : kCodings) {
            int verdict = 0;
            ASSERT_TRUE(Agree(coding, run, len, 0, &verdict))
                << "coding " << coding << ", len " << len << ": " << pairs << " pairs, " << ascii << " ASCII";
          }
        }
      }
    }
  }
}

Bytes LoadSample(const char *name) {
  std::ifstream in(std::string(QZ_DETECT_FIXTURE_DIR) + "/samples/" + name + ".txt", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Real text of every coding, from several starts, at every length; with a
// bad unit in front so that GB and EUC-JIS scan the whole text.
TEST(StatelessDifferential, RealTextEveryLength) {
  for (const char *name : {"gb", "big5", "sjis", "eucjp"}) {
    const Bytes text = LoadSample(name);
    ASSERT_GT(text.size(), 1500u) << name << " sample missing";
    for (std::size_t start : {0, 1, 3}) {
      const Bytes from(text.begin() + static_cast<long>(start), text.end());
      CheckEveryLength(from, 0, std::string(name) + " from " + std::to_string(start));
      CheckEveryLength(Bytes{0xB0, 0x41} + from, 0, std::string(name) + " low pair first");
      CheckEveryLength(Bytes{0x8E, 0xA1} + from, 0, std::string(name) + " 0x8E unit first");
      if (HasFailure()) return;
    }
  }
}

// Pieces of real text of the lengths callers hand in, from every start.
TEST(StatelessDifferential, RealTextPiecesFromEveryStart) {
  for (const char *name : {"gb", "big5", "sjis", "eucjp"}) {
    const Bytes text = LoadSample(name);
    ASSERT_GT(text.size(), 1500u) << name << " sample missing";
    for (std::size_t start = 0; start < text.size(); ++start) {
      for (std::size_t len : {8, 15, 16, 17, 63, 64, 65, 130, 256}) {
        if (start + len > text.size()) continue;
        const Bytes piece(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(start + len));
        const unsigned char after = start + len < text.size() ? text[start + len] : 0;
        for (int coding : kCodings) {
          int verdict = 0;
          ASSERT_TRUE(Agree(coding, piece, len, after, &verdict))
              << name << " from " << start << ", len " << len << ", coding " << coding;
        }
      }
    }
  }
}

}  // namespace
