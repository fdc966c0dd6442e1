// The table loops of DBCS2Unicode and Unicode2DBCS against the loops they
// replaced (previous_loops.h, previous_block_loops.h and scalar_loops.h,
// kept word for word), over real text and
// random bytes and units, at every alignment of the source, from many
// starting points and with output room from none to plenty. The whole
// output buffer is compared, so a unit or byte written past the result
// counts as a difference.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "previous_block_loops.h"
#include "previous_loops.h"
#include "qzdbcs32.h"
#include "scalar_loops.h"
#include "unicode/unicode_convert.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned short>;

struct Coding {
  int id;
  const char *name;  // of the real text file
  const char *to_unicode;
  const char *from_unicode;
};
const Coding kCodings[] = {
    {DBCODE_GB, "gb", "QZGB2UC.TAB", "QZUC2GB.TAB"},
    {DBCODE_BIG5, "big5", "QZB52UC.TAB", "QZUC2B5.TAB"},
    {DBCODE_SHIFTJIS, "sjis", "QZJS2UC.TAB", "QZUC2JS.TAB"},
    {DBCODE_KS, "ks", "QZKS2UC.TAB", "QZUC2KS.TAB"},
};

// The texts of a coding: real text, random bytes with many high ones, and
// random lead bytes with any second byte.
std::vector<Bytes> Texts(const Coding &c, std::mt19937 &rng) {
  std::vector<Bytes> texts;
  Bytes real = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + c.name + ".txt");
  if (real.size() > (48u << 10)) real.resize(48u << 10);
  texts.push_back(real);
  Bytes random(8192), leads(8192);
  for (auto &b : random) b = static_cast<unsigned char>(rng() % 3 == 0 ? rng() % 0x80 : 0x80 + rng() % 0x80);
  for (std::size_t i = 0; i < leads.size(); ++i)
    leads[i] = static_cast<unsigned char>(i % 2 == 0 ? 0x81 + rng() % 0x7F : rng() % 0x100);
  texts.push_back(random);
  texts.push_back(leads);
  return texts;
}

// The old loop through its own pair table, filled as it meets characters
// and kept across calls, as the library kept it.
std::size_t OldToUnicode(int coding, const unsigned char *s, std::size_t n, unsigned short *d,
                         std::size_t capacity, const Bytes &table, unsigned short *pairs) {
  const qz_previous::UnitTable t{table.data(), table.size() / 2};
  using namespace qz_previous;
  if (coding == DBCODE_SHIFTJIS) return TableToUnicode<JapaneseStep>(s, n, d, capacity, t, pairs);
  if (coding == DBCODE_BIG5) return TableToUnicode<EucStep<Big5Index>>(s, n, d, capacity, t, pairs);
  return TableToUnicode<EucStep<EucIndex>>(s, n, d, capacity, t, pairs);
}

TEST(TableLoops, ToUnicodeAsBefore) {
  std::mt19937 rng(14);
  for (const Coding &c : kCodings) {
    const Bytes table = ReadFileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + c.to_unicode);
    ASSERT_GT(table.size(), 10000u) << c.to_unicode;
    auto pairs = std::make_unique<qz::UnicodePairUnits>();
    Units old_pairs(65536, 0);
    qz::BuildPairUnits(c.id, table.data(), table.size() / 2, pairs.get());
    // Only the table file's trailer, read as the units of lead 0xFF, gives
    // a unit of 0.
    EXPECT_GE(pairs->zero_from, 0xFFu) << c.name;
    const auto texts = Texts(c, rng);
    ASSERT_GT(texts[0].size(), 4096u) << "no real text for " << c.name;
    int cases = 0, differ = 0;
    for (const Bytes &text : texts) {
      for (std::size_t align = 0; align < 16; ++align) {
        Bytes buffer(align + text.size() + 16, 0xEE);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(align));
        const unsigned char *s = buffer.data() + align;
        for (int k = 0; k < 40; ++k) {
          const std::size_t from = rng() % 64;
          std::size_t n = k == 0 ? text.size() - from : rng() % (k < 20 ? 64 : 4096);
          if (from + n > text.size()) n = text.size() - from;
          const std::size_t capacity = k % 4 == 0 ? n : k % 4 == 1 ? rng() % (n + 2) : rng() % 20;
          Units mine(capacity + 8, 0xAAAA), theirs(capacity + 8, 0xAAAA);
          const std::size_t a = qz::ToUnicodeWithTable(c.id, s + from, n, mine.data(), capacity,
                                                       table.data(), table.size() / 2, *pairs);
          const std::size_t b = OldToUnicode(c.id, s + from, n, theirs.data(), capacity, table, old_pairs.data());
          ++cases;
          if (a != b || mine != theirs) {
            if (++differ <= 5)
              ADD_FAILURE() << c.name << ": align " << align << " from " << from << " n " << n
                            << " capacity " << capacity << ": " << a << " units against " << b;
          }
        }
      }
    }
    EXPECT_EQ(differ, 0) << c.name << ": " << differ << " of " << cases << " cases differ";
  }
}

// The SSE2 block loop as it was, through the same pair units.
std::size_t BlockToUnicode(int coding, const unsigned char *s, std::size_t n, unsigned short *d,
                           std::size_t capacity, const Bytes &table, const qz::UnicodePairUnits &units) {
  const qz_previous_block::UnitTable t{table.data(), table.size() / 2};
  using namespace qz_previous_block;
  if (coding == DBCODE_SHIFTJIS) return TableToUnicode<JapaneseStep>(s, n, d, capacity, t, units);
  if (coding == DBCODE_BIG5) return TableToUnicode<EucStep<Big5Index>>(s, n, d, capacity, t, units);
  return TableToUnicode<EucStep<EucIndex>>(s, n, d, capacity, t, units);
}

// Every vector level the library has (AVX2, SSE2, none) against the SSE2
// block loop it had, with room around the AVX2 loop's margins as well.
TEST(TableLoops, ToUnicodeAsTheBlockLoop) {
  std::mt19937 rng(12);
  for (const Coding &c : kCodings) {
    const Bytes table = ReadFileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + c.to_unicode);
    ASSERT_GT(table.size(), 10000u) << c.to_unicode;
    auto pairs = std::make_unique<qz::UnicodePairUnits>();
    qz::BuildPairUnits(c.id, table.data(), table.size() / 2, pairs.get());
    auto texts = Texts(c, rng);
    ASSERT_GT(texts[0].size(), 4096u) << "no real text for " << c.name;
    // Real text with a byte of 0x80 or above dropped into it now and then,
    // so that its blocks are refused at every place.
    Bytes spoilt = texts[0];
    for (std::size_t k = 0; k < spoilt.size(); k += 1 + rng() % 200) spoilt[k] = static_cast<unsigned char>(0x80 + rng() % 0x80);
    texts.push_back(spoilt);
    for (int level = 2; level >= 0; --level) {
      int cases = 0, differ = 0;
      for (const Bytes &text : texts) {
        for (std::size_t align = 0; align < 16; ++align) {
          Bytes buffer(align + text.size() + 16, 0xEE);
          std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(align));
          const unsigned char *s = buffer.data() + align;
          for (int k = 0; k < 40; ++k) {
            const std::size_t from = rng() % 64;
            std::size_t n = k == 0 ? text.size() - from : rng() % (k < 10 ? 160 : k < 20 ? 40 : 4096);
            if (from + n > text.size()) n = text.size() - from;
            const std::size_t capacity = k % 5 == 0   ? n
                                         : k % 5 == 1 ? rng() % (n + 2)
                                         : k % 5 == 2 ? 60 + rng() % 30
                                                      : rng() % 20 + (k % 5 == 3 ? n / 2 : 0);
            Units mine(capacity + 8, 0xAAAA), theirs(capacity + 8, 0xAAAA);
            const std::size_t a = qz::ToUnicodeWithTable(c.id, s + from, n, mine.data(), capacity,
                                                         table.data(), table.size() / 2, *pairs, level);
            const std::size_t b = BlockToUnicode(c.id, s + from, n, theirs.data(), capacity, table, *pairs);
            ++cases;
            if (a != b || mine != theirs) {
              if (++differ <= 5)
                ADD_FAILURE() << c.name << " level " << level << ": align " << align << " from " << from
                              << " n " << n << " capacity " << capacity << ": " << a << " units against " << b;
            }
          }
        }
      }
      EXPECT_EQ(differ, 0) << c.name << " level " << level << ": " << differ << " of " << cases << " cases differ";
    }
  }
}

TEST(TableLoops, FromUnicodeAsBefore) {
  std::mt19937 rng(19);
  for (const Coding &c : kCodings) {
    const Bytes to = ReadFileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + c.to_unicode);
    const Bytes table = ReadFileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + c.from_unicode);
    ASSERT_GT(table.size(), 100000u) << c.from_unicode;
    auto pairs = std::make_unique<qz::UnicodePairUnits>();
    qz::BuildPairUnits(c.id, to.data(), to.size() / 2, pairs.get());
    // Real text as units, and random units of every kind.
    std::vector<Units> texts;
    for (const Bytes &text : Texts(c, rng)) {
      Units u(text.size() + 1);
      u.resize(qz::ToUnicodeWithTable(c.id, text.data(), text.size(), u.data(), text.size(), to.data(),
                                      to.size() / 2, *pairs));
      texts.push_back(u);
    }
    Units random(8192);
    for (auto &u : random) {
      const unsigned kind = rng() % 4;
      u = static_cast<unsigned short>(kind == 0   ? rng() % 0x80
                                      : kind == 1 ? 0x80 + rng() % 0x80
                                      : kind == 2 ? 0x4E00 + rng() % 0x5200
                                                  : rng() % 0x10000);
      if (rng() % 16 == 0) u = 0x20;
    }
    texts.push_back(random);
    int cases = 0, differ = 0;
    for (const Units &text : texts) {
      for (std::size_t align = 0; align < 8; ++align) {
        Units buffer(align + text.size() + 8, 0x41);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(align));
        const unsigned short *u = buffer.data() + align;
        for (int k = 0; k < 40; ++k) {
          const std::size_t from = rng() % 64;
          std::size_t n = k == 0 ? text.size() - from : rng() % (k < 20 ? 64 : 4096);
          if (from + n > text.size()) n = text.size() - from;
          const int size = static_cast<int>(k % 3 == 0 ? 2 * n + 3 : k % 3 == 1 ? rng() % (2 * n + 4) : rng() % 12);
          Bytes mine(static_cast<std::size_t>(size) + 3, 0xEE), theirs(static_cast<std::size_t>(size) + 3, 0xEE);
          int la = -1, lb = -1;
          const int ma = qz::FromUnicodeWithTable(c.id, u + from, n, mine.data(), size, &la, table.data(),
                                                  table.size() / 2);
          const int mb = qz_previous::TableFromUnicode(c.id, u + from, static_cast<int>(n), theirs.data(), size,
                                                       &lb, table.data(), table.size() / 2);
          Bytes scalar(static_cast<std::size_t>(size) + 3, 0xEE);
          int ls = -1;
          const int ms = qz_scalar::FromUnicodeWithTable(c.id, u + from, n, scalar.data(), size, &ls, table.data(),
                                                         table.size() / 2);
          // The byte at the length may hold a 0 the loop stored as the
          // second byte of a one-byte character; Unicode2DBCS writes its
          // terminating zero there in any case.
          if (la >= 0 && la == lb) mine[static_cast<std::size_t>(la)] = theirs[static_cast<std::size_t>(lb)] = 0;
          if (ls >= 0 && ls == la) scalar[static_cast<std::size_t>(ls)] = 0;
          ++cases;
          if (ma != mb || la != lb || mine != theirs || ms != ma || ls != la || scalar != mine) {
            if (++differ <= 5)
              ADD_FAILURE() << c.name << ": align " << align << " from " << from << " n " << n << " size "
                            << size << ": length " << la << " against " << lb;
          }
        }
      }
    }
    EXPECT_EQ(differ, 0) << c.name << ": " << differ << " of " << cases << " cases differ";
  }
}

// The units a from-Unicode test converts: the real text of the coding
// as units, and random units of every kind (spaces after characters that
// take the Shift-JIS mark among them).
std::vector<Units> UnitTexts(const Coding &c, const Bytes &to, std::mt19937 &rng) {
  auto pairs = std::make_unique<qz::UnicodePairUnits>();
  qz::BuildPairUnits(c.id, to.data(), to.size() / 2, pairs.get());
  std::vector<Units> texts;
  Bytes real = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + c.name + ".txt");
  if (real.size() > (16u << 10)) real.resize(16u << 10);
  Units u(real.size() + 1);
  u.resize(qz::ToUnicodeWithTable(c.id, real.data(), real.size(), u.data(), real.size(), to.data(),
                                  to.size() / 2, *pairs));
  texts.push_back(u);
  Units random(4096);
  for (auto &r : random) {
    const auto kind = rng() % 6;
    r = static_cast<unsigned short>(kind == 0   ? rng() % 0x80
                                    : kind == 1 ? 0x80 + rng() % 0x80
                                    : kind == 2 ? 0x4E00 + rng() % 0x5200
                                    : kind == 3 ? 0x20
                                    : kind == 4 ? 0xFF00 + rng() % 0x100
                                                : rng() % 0x10000);
  }
  texts.push_back(random);
  return texts;
}

// The present loop (eight units a turn where the CPU has AVX2) against the
// one before it, at every output room from none to enough for every
// length up to 40 units and for longer runs, at every alignment of the
// units, EUC-JIS (which goes the table way in its Shift-JIS form) too.
TEST(TableLoops, FromUnicodeAsTheScalarLoopAtEveryRoom) {
  std::mt19937 rng(1412);
  const Coding kWithEucJis[] = {kCodings[0], kCodings[1], kCodings[2], kCodings[3],
                                {DBCODE_EUCJIS, "sjis", "QZJS2UC.TAB", "QZUC2JS.TAB"}};
  for (const Coding &c : kWithEucJis) {
    const Bytes to = ReadFileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + c.to_unicode);
    const Bytes table = ReadFileBytes(std::string(QZ_TEST_DATA_DIR) + "/" + c.from_unicode);
    ASSERT_GT(table.size(), 100000u) << c.from_unicode;
    const auto texts = UnitTexts(c, to, rng);
    ASSERT_GT(texts[0].size(), 1000u) << "no real text for " << c.name;
    int cases = 0, differ = 0;
    for (const Units &text : texts) {
      for (std::size_t align = 0; align < 8; ++align) {
        Units buffer(align + text.size() + 8, 0x41);
        std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(align));
        const unsigned short *u = buffer.data() + align;
        for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 63, 100, 257}) {
          const std::size_t from = rng() % (text.size() - n);
          for (int size = 0; size <= static_cast<int>(2 * n) + 4; ++size) {
            Bytes mine(static_cast<std::size_t>(size) + 3, 0xEE), theirs(static_cast<std::size_t>(size) + 3, 0xEE);
            int la = -1, lb = -1;
            const int ma = qz::FromUnicodeWithTable(c.id, u + from, n, mine.data(), size, &la, table.data(),
                                                    table.size() / 2);
            const int mb = qz_scalar::FromUnicodeWithTable(c.id, u + from, n, theirs.data(), size, &lb,
                                                           table.data(), table.size() / 2);
            // The 0 the scalar loop may leave at the length (see above).
            if (la >= 0 && la == lb) mine[static_cast<std::size_t>(la)] = theirs[static_cast<std::size_t>(lb)] = 0;
            ++cases;
            if (ma != mb || la != lb || mine != theirs) {
              if (++differ <= 5)
                ADD_FAILURE() << c.name << " (" << c.id << "): align " << align << " from " << from << " n " << n
                              << " size " << size << ": length " << la << " against " << lb << ", mark " << ma
                              << " against " << mb;
            }
          }
        }
      }
    }
    EXPECT_EQ(differ, 0) << c.name << ": " << differ << " of " << cases << " cases differ";
  }
}

}  // namespace
