// DbcsIsCurrentCode: tables of cases from the counting rules of each coding,
// and a randomised comparison with the closed forms of its verdicts.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <random>

#include "patterns.h"
#include "qzdbcs32.h"

namespace {

// DBCODE_KS is missing on purpose: the detector answers 0 for it whatever the text, so the tests
// that expect a verdict from counting can't include it.
constexpr int kDetected[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS};

// Runs the detector over text, in a block of exactly text.size() + 1 bytes
// whose last byte (the one after the run) is after.
int Detect(int coding, const Bytes &text, int after = 0) {
  auto buf = Exact(text, 1, static_cast<unsigned char>(after));
  // The length passed leaves out the extra byte, so after can matter just when the last byte of
  // text is a lead that still needs its trail.
  return DbcsIsCurrentCode(coding, buf.data(), static_cast<int>(text.size()));
}

// The default of 0 for after gives a lead in the last position a low trail, so a case that ends in
// a lead and wants a high one has to say so.
struct Case {
  const char *what;
  int coding;
  Bytes text;
  int expected;
  int after = 0;
};

// Trail 0xA1 is at or above the limit of each coding (0x80 for GB, 0xA0 for EUC-JP, 0xA1 for Big5
// and Shift-JIS), so this pair is a high one everywhere.
const Bytes kGB = {0xB0, 0xA1};      // a GB/EUC-looking pair
// Trail 0x41 is below all those limits. It counts towards no in GB and EUC-JP, but in Big5 and
// Shift-JIS an early one rules the no out.
const Bytes kLow = {0xB0, 0x41};     // a pair with a low trail
// Lead 0x82 starts a two-byte unit in EUC-JP and Shift-JIS; GB and Big5 step over it as a single
// byte.
const Bytes kSjis = {0x82, 0xA0};    // a unit led by a Shift-JIS-only byte

Bytes Times(int n, const Bytes &unit) {
  Bytes out;
  for (int i = 0; i < n; ++i) out = out + unit;
  return out;
}

void RunCases(const std::vector<Case> &cases) {
  for (const auto &c : cases) {
    EXPECT_EQ(Detect(c.coding, c.text, c.after), c.expected)
        << c.what << " (coding " << c.coding << ": " << Hex(c.text) << ")";
  }
}

// An unsupported coding gives 0 even for empty text, while a supported one gives 1, so the coding
// has to be checked before the length and the pointer.
TEST(StatelessDetector, UnknownCodingIsNo) {
  const Bytes texts[] = {{}, Ascii("plain"), Times(30, kGB), Times(30, kLow)};
  for (int coding : {DBCODE_KS, 0, 3, -1, 16, 19, 34, INT_MAX, INT_MIN})
    for (const auto &text : texts) EXPECT_EQ(Detect(coding, text), 0) << coding << " " << Hex(text);
  EXPECT_EQ(DbcsIsCurrentCode(DBCODE_KS, nullptr, 0), 0);
}

// For GB and EUC-JP the 30 low pairs would give 0 if they were scanned, so a 1 there shows that a
// zero or negative length, or a zero first byte, stops the scan before them. Big5 and Shift-JIS
// would give 1 for these bytes either way.
TEST(StatelessDetector, NothingToScanIsYes) {
  auto buf = Exact(Times(30, kLow), 1);
  for (int coding : kDetected) {
    for (int len : {0, -1, -100, INT_MIN}) EXPECT_EQ(DbcsIsCurrentCode(coding, buf.data(), len), 1);
    EXPECT_EQ(Detect(coding, One({0x00}) + Times(30, kLow) + Times(50, kGB)), 1);
    EXPECT_EQ(Detect(coding, Ascii("Plain ASCII text, with digits 0123 and ~!@#.")), 1);
    // No text at all is empty text.
    EXPECT_EQ(DbcsIsCurrentCode(coding, nullptr, 10), 1);
  }
}

// Two low pairs (trail below 0x80) mean no, unless 21 high pairs came first with no low one among
// them. So 20 high and 2 low give 0, while 21 high and 2 low give 1. A single early low pair
// cancels the shortcut for good: low, 40 high, low gives 0.
TEST(StatelessDetector, GB) {
  RunCases({
      {"21 high pairs decide yes", DBCODE_GB, Times(21, kGB), 1},
      {"decided at the 21st pair", DBCODE_GB, Times(21, kGB) + Times(2, kLow), 1},
      {"two low pairs before the 21st", DBCODE_GB, Times(20, kGB) + kLow + One({0xB0, 0x42}), 0},
      {"one low pair only", DBCODE_GB, Times(20, kGB) + kLow, 1},
      {"one low pair blocks the early yes", DBCODE_GB, kLow + Times(40, kGB), 1},
      {"so a late second low pair says no", DBCODE_GB, kLow + Times(40, kGB) + kLow, 0},
      {"low pair as the 21st", DBCODE_GB, Times(20, kGB) + kLow + Times(5, kGB) + kLow, 0},
      {"trail 0x80 is high", DBCODE_GB, Times(21, One({0xB0, 0x80})) + Times(2, kLow), 1},
      {"trail 0x7F is low", DBCODE_GB, Times(2, One({0xB0, 0x7F})), 0},
      {"0xA0 is a single byte", DBCODE_GB, Times(4, One({0xA0, 0x41})), 1},
      {"0xFF is a lead", DBCODE_GB, Times(2, One({0xFF, 0x41})), 0},
      {"single bytes between pairs", DBCODE_GB, kLow + Ascii("a b") + kLow, 0},
      {"zero trails are low, the scan goes on", DBCODE_GB, One({0xB0, 0x00, 0xB0, 0x00}), 0},
      {"a zero at a character position ends it", DBCODE_GB, kLow + One({0x00}) + kLow, 1},
      {"last lead takes the byte after the run", DBCODE_GB, kLow + One({0xB0}), 0, 0x41},
      {"... and a high byte after it", DBCODE_GB, kLow + One({0xB0}), 1, 0xA1},
  });
}

// The answer is no when the first 21 pairs all have trails of 0xA1 or more; one lower trail among
// them makes it yes, however many high pairs follow. The case with 30 bytes of 0x81 shows that
// these step singly: read as 15 pairs they would have low trails and give 1, not 0.
TEST(StatelessDetector, Big5) {
  RunCases({
      {"21 high pairs decide no", DBCODE_BIG5, Times(21, kGB), 0},
      {"20 high pairs then the end", DBCODE_BIG5, Times(20, kGB), 1},
      {"20 high pairs then ASCII", DBCODE_BIG5, Times(20, kGB) + Ascii("abc"), 1},
      {"decided no at the 21st", DBCODE_BIG5, Times(21, kGB) + Times(5, kLow), 0},
      {"a low trail first", DBCODE_BIG5, kLow + Times(60, kGB), 1},
      {"a low trail as the 20th", DBCODE_BIG5, Times(19, kGB) + kLow + Times(60, kGB), 1},
      {"trail 0xA0 as the 21st", DBCODE_BIG5, Times(20, kGB) + One({0xB0, 0xA0}) + Times(9, kGB), 1},
      {"trail 0xA0 is low", DBCODE_BIG5, Times(25, One({0xB0, 0xA0})), 1},
      {"0x81..0xA0 leads are single bytes", DBCODE_BIG5, Times(30, One({0x81})) + Times(21, kGB), 0},
      {"zero trails are low", DBCODE_BIG5, Times(20, kGB) + One({0xB0, 0x00}) + Times(5, kGB), 1},
      {"a zero ends the scan", DBCODE_BIG5, Times(20, kGB) + One({0x00}) + Times(5, kGB), 1},
      {"last lead with a high byte after", DBCODE_BIG5, Times(20, kGB) + One({0xB0}), 0, 0xA1},
      {"last lead with a low byte after", DBCODE_BIG5, Times(20, kGB) + One({0xB0}), 1, 0x40},
  });
}

// Three bad units mean no, unless 21 good pairs came before the first bad one. A unit is bad when
// its lead is 0x81..0xA0, or when a higher lead has a trail below 0xA0. So 20 good pairs and 3 bad
// units give 0, and 21 good pairs and the same 3 give 1.
TEST(StatelessDetector, EucJis) {
  // The second byte, 0xA1, would be a good trail after a higher lead, so it is the lead 0x8E alone
  // that makes this unit bad.
  const Bytes ss2 = {0x8E, 0xA1};
  RunCases({
      {"three 0x81..0xA0 units", DBCODE_EUCJIS, Times(3, ss2), 0},
      {"two are tolerated", DBCODE_EUCJIS, Times(2, ss2) + Times(10, kGB), 1},
      {"0x81 and 0xA0 are bad leads", DBCODE_EUCJIS, One({0x81, 0x41, 0xA0, 0x41, 0x90, 0x41}), 0},
      {"0x80 is a single byte", DBCODE_EUCJIS, Times(9, One({0x80})), 1},
      {"low-trail pairs are bad", DBCODE_EUCJIS, Times(3, kLow), 0},
      {"mixed bad units", DBCODE_EUCJIS, ss2 + kLow + ss2, 0},
      {"trail 0xA0 is good", DBCODE_EUCJIS, Times(30, One({0xB0, 0xA0})) + Times(3, kLow), 1},
      {"trail 0x9F is bad", DBCODE_EUCJIS, Times(3, One({0xB0, 0x9F})), 0},
      {"21 good pairs decide yes", DBCODE_EUCJIS, Times(21, kGB) + Times(3, ss2), 1},
      {"20 good pairs do not", DBCODE_EUCJIS, Times(20, kGB) + Times(3, ss2), 0},
      {"an early bad unit blocks the yes", DBCODE_EUCJIS, ss2 + Times(40, kGB) + Times(2, kLow), 0},
      {"the passed-over byte may be zero", DBCODE_EUCJIS, Times(3, One({0x8E, 0x00})), 0},
      {"a zero trail is bad", DBCODE_EUCJIS, Times(3, One({0xB0, 0x00})), 0},
      {"a zero at a character position ends it", DBCODE_EUCJIS, Times(2, kLow) + One({0x00}) + kLow, 1},
      {"last lead takes the byte after", DBCODE_EUCJIS, Times(2, kLow) + One({0xB0}), 0, 0x41},
      {"a last 0x81..0xA0 byte counts bad", DBCODE_EUCJIS, Times(2, kLow) + One({0x8E}), 0},
  });
}

// The answer is no when the first 41 units are all pairs with both bytes at 0xA1 or above. A unit
// led by 0x81..0xA0 or a lower trail within those 41 gives yes; from the 42nd on it comes too
// late, as the case with 41 pairs and then kSjis shows.
TEST(StatelessDetector, ShiftJis) {
  RunCases({
      {"41 EUC-like pairs decide no", DBCODE_SHIFTJIS, Times(41, kGB), 0},
      {"40 then the end", DBCODE_SHIFTJIS, Times(40, kGB), 1},
      {"decided no at the 41st", DBCODE_SHIFTJIS, Times(41, kGB) + Times(3, kSjis), 0},
      {"a Shift-JIS lead first", DBCODE_SHIFTJIS, kSjis + Times(100, kGB), 1},
      {"a low trail first", DBCODE_SHIFTJIS, kLow + Times(100, kGB), 1},
      {"a Shift-JIS lead as the 41st", DBCODE_SHIFTJIS, Times(40, kGB) + kSjis + Times(9, kGB), 1},
      {"a low trail as the 41st", DBCODE_SHIFTJIS, Times(40, kGB) + kLow + Times(9, kGB), 1},
      {"trail 0xA0 is not EUC-like", DBCODE_SHIFTJIS, One({0xB0, 0xA0}) + Times(60, kGB), 1},
      {"0x81..0xA0 units count as pairs", DBCODE_SHIFTJIS, Times(41, One({0x81, 0x00})), 1},
      {"a zero trail is not EUC-like", DBCODE_SHIFTJIS, One({0xB0, 0x00}) + Times(60, kGB), 1},
      {"ASCII does not count", DBCODE_SHIFTJIS, Times(41, kGB + Ascii(" ")), 0},
      {"last lead with a high byte after", DBCODE_SHIFTJIS, Times(40, kGB) + One({0xB0}), 0, 0xA1},
  });
}

// The byte at len is read only as the trail of a lead in the last position;
// nothing further is looked at, and len bounds the scan.
TEST(StatelessDetector, LengthBoundsTheScan) {
  // The two low pairs in front make the GB verdict change with the length: length 2 gives 1, but
  // length 3 ends on a lead whose trail, 0x41, is the byte after, which makes a second low pair
  // and gives 0.
  const Bytes text = Times(2, kLow) + Times(50, kGB);
  for (int coding : kDetected) {
    // Stepping by one byte makes odd lengths cut a pair in half, which is where the byte after the
    // run gets used.
    for (int len = 0; len <= static_cast<int>(text.size()); ++len) {
      Bytes prefix(text.begin(), text.begin() + len);
      // At full length there is no next byte in text, so zero stands in for it.
      int after = len < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(len)] : 0;
      // Same prefix and byte after, different bytes beyond: same verdict.
      auto longer = Exact(prefix + Bytes{static_cast<unsigned char>(after)} + Times(50, kLow));
      // The block on the left goes on with 50 low pairs, while the one Detect builds ends right
      // after the extra byte. A scan that ran on past len would count low pairs on one side that
      // the other doesn't have.
      EXPECT_EQ(DbcsIsCurrentCode(coding, longer.data(), len), Detect(coding, prefix, after))
          << coding << " " << len;
    }
  }
  // GB: the second low pair lies outside a length of 2.
  EXPECT_EQ(Detect(DBCODE_GB, kLow, 0xB0), 1);
}

// --- Randomised comparison with the closed forms of the verdicts -----------

struct Unit {
  // For a 0x81..0xA0 unit the trail is stored as 0 and means nothing, so a predicate must test
  // pair before it relies on trail.
  unsigned lead, trail;
  bool pair;  // a lead 0xA1..0xFF with its trail (else a 0x81..0xA0 unit)
};

// The two-byte units of a run in the order the scan meets them.
std::vector<Unit> Units(int coding, const Bytes &run, unsigned char after) {
  // In GB and Big5 the bytes 0x81..0xA0 are single, so the same run can split into different units
  // from one coding to another.
  bool japanese = coding == DBCODE_EUCJIS || coding == DBCODE_SHIFTJIS;
  std::vector<Unit> units;
  // Since p is inside the run, p + 1 can be past its end by no more than the one byte that after
  // supplies.
  auto at = [&](std::size_t i) { return i < run.size() ? run[i] : after; };
  // Zero is tested just where a unit starts. B0 00 B0 00 therefore yields two pairs with trail 0,
  // while a zero between units ends the loop.
  for (std::size_t p = 0; p < run.size() && run[p] != 0;) {
    unsigned b = run[p];
    if (b >= 0xA1) {
      units.push_back({b, at(p + 1), true});
      p += 2;
    } else if (japanese && b >= 0x81) {
      units.push_back({b, 0, false});
      p += 2;
    } else {
      // Single bytes leave no unit behind, so they neither add to a count nor break a row of
      // pairs.
      ++p;
    }
  }
  return units;
}

// Works out the verdict from the complete list of units, with no running counters or early
// decision, so that it doesn't share its method with a byte-by-byte scan. The list must come from
// Units with the same coding.
int ClosedForm(int coding, const std::vector<Unit> &units) {
  auto count = [&](auto pred) {
    std::size_t n = 0;
    for (const auto &u : units) n += pred(u) ? 1 : 0;
    return n;
  };
  auto first_n_all = [&](std::size_t n, auto pred) {
    // A list shorter than n has not reached the deciding count: 20 high pairs in Big5 give false
    // here and so the verdict 1.
    if (units.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (!pred(units[i])) return false;
    return true;
  };
  switch (coding) {
    case DBCODE_GB: {
      // No exactly when a second low pair comes before 21 clean pairs.
      auto low = [](const Unit &u) { return u.trail < 0x80; };
      return count(low) >= 2 && !first_n_all(21, [&](const Unit &u) { return !low(u); }) ? 0 : 1;
    }
    case DBCODE_BIG5:
      return first_n_all(21, [](const Unit &u) { return u.trail >= 0xA1; }) ? 0 : 1;
    case DBCODE_EUCJIS: {
      auto bad = [](const Unit &u) { return !u.pair || u.trail < 0xA0; };
      // Counts the good pairs ahead of the first bad unit. For one bad unit, 40 good pairs and two
      // more bad ones it stays 0, so the three bad units decide no.
      std::size_t clean_pairs = 0;
      for (const auto &u : units) {
        if (bad(u)) break;
        ++clean_pairs;
      }
      return count(bad) >= 3 && clean_pairs < 21 ? 0 : 1;
    }
    // Shift-JIS is handled here, but so would be an unsupported coding; callers must keep to
    // kDetected.
    default:
      return first_n_all(41, [](const Unit &u) { return u.pair && u.trail >= 0xA1; }) ? 0 : 1;
  }
}

TEST(StatelessDetector, AgreesWithClosedForms) {
  // The fixed seed makes the generator repeat its sequence, so a failing round comes back on the
  // next run. The distributions may map that sequence differently in another standard library.
  std::mt19937 rng(20240605);
  // These bytes sit on or next to the limits of the rules: 0x7F and 0x80 for GB trails, 0x80 and
  // 0x81 for the lowest lead, 0xA0 just below the pair leads.
  const unsigned char odd[] = {0x00, 0x20, 0x41, 0x7F, 0x80, 0x81, 0x8E, 0xA0, 0xFF, 0x40};
  for (int round = 0; round < 4000; ++round) {
    // Shift-JIS needs 41 pairs, or 82 bytes, to decide, so sizes up to 140 let a run reach that
    // count and go beyond it.
    std::uniform_int_distribution<int> size_of(0, 140), percent(0, 99);
    int oddness = percent(rng) / 10;  // how often a unit is not a plain high pair
    Bytes run;
    int size = size_of(rng);
    while (static_cast<int>(run.size()) < size) {
      // With oddness 0 the run is nothing but high pairs, which is what reaches the early
      // decisions; with 9 about 27 in 100 pieces are something else.
      if (percent(rng) >= oddness * 3) {
        // 0x5E is 94, so both bytes fall in 0xA1..0xFE; 0xFF comes in through odd alone.
        run.push_back(static_cast<unsigned char>(0xA1 + percent(rng) % 0x5E));
        run.push_back(static_cast<unsigned char>(0xA1 + percent(rng) % 0x5E));
      } else if (percent(rng) < 30) {
        // A run of ASCII letters, now and then with a zero in it.
        int n = 1 + percent(rng) % 20, zero_at = percent(rng) < 20 ? percent(rng) % n : -1;
        for (int i = 0; i < n; ++i)
          run.push_back(static_cast<unsigned char>(i == zero_at ? 0 : 'a' + percent(rng) % 26));
      } else {
        // A single odd byte can be a lead that takes the next byte as its trail, which shifts the
        // pairing of what follows.
        run.push_back(odd[percent(rng) % 10]);
      }
    }
    auto after = static_cast<unsigned char>(percent(rng) < 50 ? 0 : odd[percent(rng) % 10]);
    for (int coding : kDetected) {
      ASSERT_EQ(Detect(coding, run, after), ClosedForm(coding, Units(coding, run, after)))
          << "coding " << coding << ": " << Hex(run) << " after " << int(after);
    }
  }
}

}  // namespace
