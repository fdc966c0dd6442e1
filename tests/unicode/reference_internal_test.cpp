// DBCS2Unicode and Unicode2DBCS against straightforward loops of the test's
// own that convert one character at a time through Conv_IndexOfCoding and
// the entry readers of the mapped table: random texts with runs of ASCII of
// every length and alignment, double-byte characters, stray bytes and zero
// bytes, every count and room around them, counted and zero-terminated, in
// buffers of exactly the stated size, over the real tables and over short
// ones; and the short calls (up to 40 bytes or units) of real and random
// text at every length, with their quirks and a table mapped anew between
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "exact_buffer.h"
#include "file_bytes.h"
#include "platform/platform.h"
#include "qzdbcs32.h"
#include "unicode/unicode_convert.h"
#include "unicode/unicode_table.h"

using namespace qz;

namespace {

// ---- the reference loops --------------------------------------------------

// The readers of the mapped table's entries, one entry at a time.

// Entry index of the mapped coding -> Unicode table.
inline unsigned short UnicodeTableUnit(int index) {
  const UnicodeTableRecord &m = UnicodeTableMap;
  if (index < 0 || static_cast<std::size_t>(index) >= m.MapSize / 2) return UNICODE_NO_UNIT;
  const unsigned char *e = m.MapView + 2 * static_cast<std::size_t>(index);
  return static_cast<unsigned short>(e[0] | e[1] << 8);
}

// Entry u of the mapped Unicode -> coding table: *first and *second (0 for
// a character of one byte).
inline void UnicodeTableBytes(unsigned u, unsigned char *first, unsigned char *second) {
  const UnicodeTableRecord &m = UnicodeTableMap;
  std::size_t at = 2 * static_cast<std::size_t>(u);
  if (at + 1 >= m.MapSize) {
    *first = UNICODE_NO_BYTE;
    *second = 0;
    return;
  }
  *first = m.MapView[at];
  *second = m.MapView[at + 1];
}

struct Source {
  const unsigned char *p;
  int count;  // negative: zero-terminated
  bool Has(std::size_t i) const {
    return count < 0 ? p[i] != 0 : i < static_cast<std::size_t>(count);
  }
};

bool SjisLead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool SjisTrail(unsigned b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The table way to Unicode, one character per step; returns the units.
std::vector<unsigned short> ReferenceToUnicode(int coding, Source src, int capacity) {
  std::vector<unsigned short> out;
  const bool japanese = coding == DBCODE_SHIFTJIS || coding == DBCODE_EUCJIS;
  std::size_t i = 0;
  while (static_cast<int>(out.size()) < capacity && src.Has(i)) {
    unsigned b = src.p[i];
    if (japanese && SjisLead(b)) {
      if (src.Has(i + 1) && SjisTrail(src.p[i + 1])) {
        out.push_back(UnicodeTableUnit(IndexShiftJIS(static_cast<int>(b), src.p[i + 1], 0)));
        i += 2;
      } else {
        out.push_back(0xFFFD);
        i += 1;
      }
    } else if (japanese && b >= 0xA1 && b <= 0xDF) {
      out.push_back(static_cast<unsigned short>(0xFF61 + (b - 0xA1)));
      i += 1;
    } else if (!japanese && b >= 0xA1) {
      if (src.Has(i + 1)) {
        out.push_back(UnicodeTableUnit(Conv_IndexOfCoding(coding, static_cast<int>(b), src.p[i + 1], 0xA1)));
        i += 2;
      } else {
        out.push_back(0xFFFD);
        i += 1;
      }
    } else {
      out.push_back(static_cast<unsigned short>(b));
      i += 1;
    }
  }
  return out;
}

// The table way from Unicode, one unit per step: the bytes, then the mark.
std::vector<unsigned char> ReferenceFromUnicode(int coding, const unsigned short *units, int count,
                                                int size, int *mark) {
  std::vector<unsigned char> out;
  const bool sjis = coding == DBCODE_SHIFTJIS;
  *mark = coding;
  for (std::size_t i = 0; (count < 0 || i < static_cast<std::size_t>(count)) &&
                          static_cast<int>(out.size()) < size - 2;
       ++i) {
    unsigned u = units[i];
    if (count < 0 && u == 0) break;
    if (u >= 0x100) {
      unsigned char first, second;
      UnicodeTableBytes(u, &first, &second);
      out.push_back(first);
      if (second != 0) out.push_back(second);
      continue;
    }
    unsigned char b = static_cast<unsigned char>(u);
    if (sjis && u == 0x20 && i > 0) {
      unsigned prev = units[i - 1];
      if ((prev >= 0x81 && prev <= 0x9F) || prev >= 0xEF) b = 0xA0;
    }
    out.push_back(b);
    if (u > (sjis ? 0x80u : 0xA0u)) *mark = 0;
  }
  return out;
}

// ---- random texts ---------------------------------------------------------

// Bytes of a coding: runs of ASCII of 0 to 40 bytes (so that blocks of
// eight meet every alignment and every end), double-byte characters with
// trails in and out of range, lone high bytes, bytes 0x80..0xA0 and, when
// allowed, zero bytes.
std::vector<unsigned char> RandomBytes(std::mt19937 &rng, std::size_t length, bool zeros) {
  std::vector<unsigned char> s;
  auto pick = [&](int lo, int hi) { return static_cast<unsigned char>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  while (s.size() < length) {
    switch (pick(0, 9)) {
      case 0:
      case 1: {
        int run = pick(0, 40);
        for (int k = 0; k < run; ++k) s.push_back(pick(1, 0x7F));
        break;
      }
      case 2:
      case 3:
      case 4:
      case 5:
        s.push_back(pick(0x81, 0xFF));
        s.push_back(pick(0xA1, 0xFE));
        break;
      case 6:
        s.push_back(pick(0x81, 0xFF));
        s.push_back(pick(0x01, 0xFF));
        break;
      case 7:
        s.push_back(pick(0x80, 0xFF));
        break;
      case 8:
        s.push_back(pick(0x40, 0xFC));
        break;
      default:
        s.push_back(zeros && pick(0, 3) == 0 ? 0 : pick(0x20, 0x7F));
        break;
    }
  }
  s.resize(length);
  return s;
}

// Units: ASCII runs, units from 0x80 to 0xFF (the mark and the space rule),
// spaces, CJK units and units from all over the plane.
std::vector<unsigned short> RandomUnits(std::mt19937 &rng, std::size_t length) {
  std::vector<unsigned short> s;
  auto pick = [&](int lo, int hi) { return static_cast<unsigned short>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  while (s.size() < length) {
    switch (pick(0, 7)) {
      case 0: {
        int run = pick(0, 20);
        for (int k = 0; k < run; ++k) s.push_back(pick(1, 0x7F));
        break;
      }
      case 1: s.push_back(pick(0x80, 0xFF)); break;
      case 2: s.push_back(0x20); break;
      case 3: s.push_back(pick(0x100, 0xFFFF)); break;
      default: s.push_back(pick(0x4E00, 0x9FFF)); break;
    }
  }
  s.resize(length);
  return s;
}

// ---- the comparisons ------------------------------------------------------

void CompareToUnicode(int coding, const std::vector<unsigned char> &text, int count, int capacity) {
  // Counted: exactly the text; zero-terminated: the text and its zero.
  ExactBuffer<unsigned char> src(text.size() + (count < 0 ? 1 : 0));
  for (std::size_t i = 0; i < text.size(); ++i) src[i] = text[i];
  ExactBuffer<unsigned short> dst(static_cast<std::size_t>(capacity) + 1);
  // Not zero, so that the zero unit is seen written.
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = 0xEEEE;
  int n = DBCS2Unicode(coding, src.data(), count, dst.data(), capacity);
  // The library's table is still the one mapped for this pair.
  ASSERT_EQ(UnicodeTableCoding, coding);
  auto want = ReferenceToUnicode(coding, Source{src.data(), count}, capacity);
  ASSERT_EQ(n, static_cast<int>(want.size())) << "count " << count << " capacity " << capacity;
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(dst[i], want[i]) << "unit " << i << " count " << count << " capacity " << capacity;
  ASSERT_EQ(dst[want.size()], 0) << "count " << count << " capacity " << capacity;
}

void CompareFromUnicode(int coding, const std::vector<unsigned short> &text, int count, int size) {
  ExactBuffer<unsigned short> src(text.size() + (count < 0 ? 1 : 0));
  for (std::size_t i = 0; i < text.size(); ++i) src[i] = text[i];
  ExactBuffer<unsigned char> dst(static_cast<std::size_t>(size) + 3);
  for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = 0xEE;
  int n = Unicode2DBCS(coding, src.data(), count, dst.data(), size);
  if (!Conv_UseUnicodeTable(src.data(), count)) return;  // the ANSI way, not compared here
  ASSERT_EQ(UnicodeTableCoding, coding);
  int mark = 0;
  auto want = ReferenceFromUnicode(coding, src.data(), count, size, &mark);
  ASSERT_EQ(n, static_cast<int>(want.size())) << "count " << count << " size " << size;
  for (std::size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(dst[i], want[i]) << "byte " << i << " count " << count << " size " << size;
  ASSERT_EQ(dst[want.size()], 0);
  ASSERT_EQ(dst[want.size() + 1], mark);
  ASSERT_EQ(dst[want.size() + 2], 0xFF);
}

const int kCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_SHIFTJIS, DBCODE_KS};

TEST(UnicodeReference, ToUnicodeRandomTexts) {
  std::mt19937 rng(7);
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 0), 1) << coding;
    for (int round = 0; round < 300; ++round) {
      std::size_t length = std::uniform_int_distribution<std::size_t>(0, 90)(rng);
      auto counted = RandomBytes(rng, length, true);
      const int whole = static_cast<int>(length);
      for (int capacity : {0, 1, whole / 3, whole / 2, whole - 1, whole, whole + 5}) {
        if (capacity < 0) continue;
        CompareToUnicode(coding, counted, whole, capacity);
        if (whole > 1) CompareToUnicode(coding, counted, whole - 1, capacity);
      }
      auto terminated = RandomBytes(rng, length, false);
      for (auto &b : terminated)
        if (b == 0) b = 0x41;
      for (int capacity : {0, 1, whole / 2, whole, whole + 2}) CompareToUnicode(coding, terminated, -1, capacity);
    }
  }
}

// Every pair of bytes by itself, counted and cut: the run bounds of the
// double-byte loop and the one index per coding over the whole byte plane.
TEST(UnicodeReference, ToUnicodeEveryPair) {
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 0), 1) << coding;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int trail = 0; trail <= 0xFF; ++trail) {
        // Twice the pair behind an ASCII byte, so that runs of pairs start
        // on both alignments.
        std::vector<unsigned char> text = {'a', static_cast<unsigned char>(lead), static_cast<unsigned char>(trail),
                                           static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
        CompareToUnicode(coding, text, 5, 5);
        CompareToUnicode(coding, text, 4, 2);
        CompareToUnicode(coding, text, 2, 5);
      }
    }
  }
}

TEST(UnicodeReference, ToUnicodeLongRuns) {
  // Long ASCII and double-byte runs with every room around their ends.
  std::vector<unsigned char> text(37, 'x');
  for (int k = 0; k < 29; ++k) {
    text.push_back(static_cast<unsigned char>(0xB0 + k % 8));
    text.push_back(static_cast<unsigned char>(0xA1 + k));
  }
  text.insert(text.end(), 19, 'y');
  const int n = static_cast<int>(text.size());
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 0), 1);
    for (int count = 0; count <= n; ++count)
      for (int capacity = 0; capacity <= n + 1; capacity += 1 + capacity / 16)
        CompareToUnicode(coding, text, count, capacity);
  }
}

TEST(UnicodeReference, ToUnicodeLoneBytesBetweenRuns) {
  // Runs of one to five characters parted by one byte (ASCII, a high byte
  // below 0xA1, a trail-range byte), so that every run end, every lone byte
  // and every pair after it meets the end of the room and of the source.
  const unsigned char lone[] = {' ', '7', 0x7F, 0x80, 0xA0, 0x41};
  std::vector<unsigned char> text;
  for (int k = 0; k < 30; ++k) {
    for (int c = 0; c <= k % 5; ++c) {
      text.push_back(static_cast<unsigned char>(0xA1 + (7 * k + c) % 0x5D));
      text.push_back(static_cast<unsigned char>(k % 7 == 3 ? 0x60 + c : 0xA1 + (11 * k + c) % 0x5E));
    }
    text.push_back(lone[k % 6]);
  }
  const int n = static_cast<int>(text.size());
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 0), 1);
    for (int count = 0; count <= n; count += 1 + count / 40)
      for (int capacity = 0; capacity <= n + 1; ++capacity) CompareToUnicode(coding, text, count, capacity);
  }
}

TEST(UnicodeReference, FromUnicodeRandomTexts) {
  std::mt19937 rng(11);
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 1), 1) << coding;
    for (int round = 0; round < 400; ++round) {
      std::size_t length = std::uniform_int_distribution<std::size_t>(0, 60)(rng);
      auto text = RandomUnits(rng, length);
      // A CJK unit first sends the text the table way.
      if (!text.empty()) text[0] = 0x4E2D;
      const int whole = static_cast<int>(length);
      for (int size : {0, 1, 2, 3, 4, 5, whole, whole + 1, 2 * whole, 2 * whole + 3}) {
        CompareFromUnicode(coding, text, whole, size);
        if (whole > 2) CompareFromUnicode(coding, text, whole - 2, size);
        auto terminated = text;
        for (auto &u : terminated)
          if (u == 0) u = 0x30;
        CompareFromUnicode(coding, terminated, -1, size);
      }
    }
  }
}

// ---- short calls ------------------------------------------------------------

// A call of a few bytes or units with room for all of them takes a way of
// its own: every length from 0 to 40, pieces of real text from all kinds
// of places (on and off character boundaries) and random ones, with the
// room that way needs exactly, a little less (the general way) and plenty.

struct RealText {
  int coding;
  const char *file;
};
const RealText kRealTexts[] = {
    {DBCODE_GB, "gb"}, {DBCODE_BIG5, "big5"}, {DBCODE_SHIFTJIS, "sjis"}, {DBCODE_KS, "ks"}};

std::vector<unsigned char> RealBytes(const RealText &r) {
  auto bytes = ReadFileBytes(std::string(QZ_TEST_TEXT_DIR) + "/" + r.file + ".txt");
  if (bytes.size() > (16u << 10)) bytes.resize(16u << 10);
  return bytes;
}

constexpr int kShortestLength = 0, kLongestShort = 40;

template <typename Unit>
std::vector<std::vector<Unit>> PiecesOf(const std::vector<Unit> &text, int length) {
  std::vector<std::vector<Unit>> pieces;
  for (std::size_t at = 0; pieces.size() < 150 && at + static_cast<std::size_t>(length) <= text.size(); at += 53)
    pieces.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(at),
                        text.begin() + static_cast<std::ptrdiff_t>(at) + length);
  return pieces;
}

TEST(UnicodeReference, ShortCallsToUnicode) {
  std::mt19937 rng(19);
  for (const RealText &r : kRealTexts) {
    ASSERT_EQ(Conv_SelectUnicodeTable(r.coding, 0), 1) << r.file;
    const auto text = RealBytes(r);
    ASSERT_GT(text.size(), 8192u) << "no real text for " << r.file;
    for (int length = kShortestLength; length <= kLongestShort; ++length) {
      auto pieces = PiecesOf(text, length);
      for (int k = 0; k < 50; ++k) pieces.push_back(RandomBytes(rng, static_cast<std::size_t>(length), true));
      for (const auto &piece : pieces)
        for (int capacity : {length, length - 1, length / 2, 2 * length + 3})
          if (capacity >= 0) CompareToUnicode(r.coding, piece, length, capacity);
    }
  }
}

TEST(UnicodeReference, ShortCallsFromUnicode) {
  std::mt19937 rng(29);
  for (const RealText &r : kRealTexts) {
    ASSERT_EQ(Conv_SelectUnicodeTable(r.coding, 0), 1) << r.file;
    const auto bytes = RealBytes(r);
    const auto text = ReferenceToUnicode(r.coding, Source{bytes.data(), static_cast<int>(bytes.size())},
                                         static_cast<int>(bytes.size()));
    ASSERT_GT(text.size(), 4096u) << "no real text for " << r.file;
    ASSERT_EQ(Conv_SelectUnicodeTable(r.coding, 1), 1) << r.file;
    for (int length = kShortestLength; length <= kLongestShort; ++length) {
      auto pieces = PiecesOf(text, length);
      for (int k = 0; k < 50; ++k) pieces.push_back(RandomUnits(rng, static_cast<std::size_t>(length)));
      for (const auto &piece : pieces)
        for (int size : {2 * length + 2, 2 * length + 1, length + 2, 4 * length + 8})
          CompareFromUnicode(r.coding, piece, length, size);
    }
  }
}

// The quirks at every place of a short call: units U+0080..U+00FF as one
// byte each (and the mark those above U+00A0, for Shift-JIS U+0080, clear),
// and the Shift-JIS space rule, a space behind a unit of 0x81..0x9F or from
// 0xEF written 0xA0 (behind each unit around those bounds, the first unit
// of the call having none before it).
TEST(UnicodeReference, ShortCallQuirks) {
  const unsigned short kBefore[] = {0x41, 0x80, 0x81, 0x9F, 0xA0, 0xA1, 0xEE, 0xEF, 0xFF, 0x4E2D, 0x3000};
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 1), 1) << coding;
    for (int length = 1; length <= 20; ++length) {
      for (int at = 0; at < length; ++at) {
        for (unsigned short before : kBefore) {
          std::vector<unsigned short> spaced(static_cast<std::size_t>(length), 0x4E2D);
          if (at > 0) spaced[static_cast<std::size_t>(at) - 1] = before;
          spaced[static_cast<std::size_t>(at)] = 0x20;
          std::vector<unsigned short> letters(static_cast<std::size_t>(length), 0x61);
          letters[static_cast<std::size_t>(at)] = before;
          for (int size : {2 * length + 2, 2 * length + 1}) {
            CompareFromUnicode(coding, spaced, length, size);
            CompareFromUnicode(coding, letters, length, size);
          }
        }
      }
    }
  }
}

// What the ANSI way gives: the platform's conversion through the process's
// ANSI code page, for Shift-JIS a space behind a byte of 0x81..0x9F or from
// 0xEF written 0xA0, marked 0.
std::vector<unsigned char> ReferenceAnsiWay(int coding, const unsigned short *units, int count, int size) {
  std::vector<unsigned char> out(static_cast<std::size_t>(size > 0 ? size : 1));
  int n = size > 0 && count > 0
              ? qz::platform::Utf16ToMultiByte(qz::platform::AnsiCodePage(), units, count, out.data(), size)
              : 0;
  if (n < 0) n = 0;
  out.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; coding == DBCODE_SHIFTJIS && i + 1 < out.size(); ++i) {
    if (((out[i] >= 0x81 && out[i] <= 0x9F) || out[i] >= 0xEF) && out[i + 1] == 0x20) out[++i] = 0xA0;
  }
  return out;
}

// Short calls whose units go the ANSI way (none above U+21FF, one from
// U+0100 on) at every length and place, and beside them the same with a
// unit just above U+21FF, which goes the table way; the mapped table stays
// mapped either way.
TEST(UnicodeReference, ShortCallsAnsiWay) {
  const unsigned short kWide[] = {0x100, 0x101, 0x2026, 0x21FF, 0x2200};
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 1), 1) << coding;
    for (int length = 1; length <= 20; ++length) {
      for (int at = 0; at < length; ++at) {
        for (unsigned short wide : kWide) {
          // Letters, 0xEF and a space after it (the space rule on the code
          // page's bytes), the wide unit at at.
          std::vector<unsigned short> text(static_cast<std::size_t>(length), 0x61);
          for (std::size_t k = 0; k + 1 < text.size(); k += 5) {
            text[k] = 0xEF;
            text[k + 1] = 0x20;
          }
          text[static_cast<std::size_t>(at)] = wide;
          const int size = 2 * length + 2;
          if (wide > 0x21FF) {
            CompareFromUnicode(coding, text, length, size);
            continue;
          }
          ExactBuffer<unsigned short> src(text.size());
          for (std::size_t i = 0; i < text.size(); ++i) src[i] = text[i];
          ExactBuffer<unsigned char> dst(static_cast<std::size_t>(size) + 3);
          for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = 0xEE;
          const int n = Unicode2DBCS(coding, src.data(), length, dst.data(), size);
          const auto want = ReferenceAnsiWay(coding, src.data(), length, size);
          ASSERT_EQ(n, static_cast<int>(want.size())) << coding << " length " << length << " at " << at;
          for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(dst[i], want[i]) << "byte " << i;
          ASSERT_EQ(dst[want.size()], 0);
          ASSERT_EQ(dst[want.size() + 1], 0);
          ASSERT_EQ(dst[want.size() + 2], 0xFF);
          ASSERT_EQ(UnicodeTableCoding, coding);
          ASSERT_EQ(UnicodeTableDirection, 1);
        }
      }
    }
  }
}

// Short table files in place of the real ones: entries at or past the end
// of the file come out the same way through both loops. Byte i of the file
// is first + i % period.
class ShortTable {
 public:
  ShortTable(const char *name, std::size_t size, int coding, int direction, int first = 0xB0,
             int period = 7)
      : name_(name) {
    std::FILE *f = std::fopen(name, "wb");
    EXPECT_NE(f, nullptr);
    for (std::size_t i = 0; i < size; ++i)
      std::fputc(static_cast<int>(first + static_cast<int>(i % static_cast<std::size_t>(period))), f);
    std::fclose(f);
    Release();
    ok_ = Conv_OpenUnicodeTable(&UnicodeTableMap, name) == 1;
    UnicodeTableCoding = coding;
    UnicodeTableDirection = direction;
  }
  ~ShortTable() {
    Release();
    std::remove(name_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  static void Release() {
    Conv_CloseUnicodeTable(&UnicodeTableMap);
    UnicodeTableCoding = 0;
    UnicodeTableDirection = -1;
  }
  std::string name_;
  bool ok_ = false;
};

TEST(UnicodeReference, ShortTables) {
  std::mt19937 rng(13);
  for (int coding : kCodings) {
    for (std::size_t size : {std::size_t{1}, std::size_t{301}, std::size_t{4000}}) {
      ShortTable table("QZTSTREF.TAB", size, coding, 0);
      ASSERT_TRUE(table.ok());
      for (int round = 0; round < 40; ++round) {
        auto text = RandomBytes(rng, 64, true);
        CompareToUnicode(coding, text, 64, 64);
      }
    }
    for (std::size_t size : {std::size_t{0x201}, std::size_t{0x9C41}}) {
      ShortTable table("QZTSTREF.TAB", size, coding, 1);
      ASSERT_TRUE(table.ok());
      for (int round = 0; round < 40; ++round) {
        auto text = RandomUnits(rng, 40);
        text[0] = 0x4E2D;
        CompareFromUnicode(coding, text, 40, 80);
      }
    }
  }
}

// The units of characters already met are remembered for the mapped
// table only: a table mapped anew, with other entries, of the same coding
// (its view may come back at the same address) or the same mapping taken
// for another coding, is read anew. A table whose entries are 0 gives 0.
TEST(UnicodeReference, TableMappedAnewIsReadAnew) {
  std::mt19937 rng(17);
  std::vector<std::vector<unsigned char>> texts;
  for (int k = 0; k < 20; ++k) texts.push_back(RandomBytes(rng, 96, true));
  for (int coding : kCodings) {
    for (int first : {0xB0, 0x41, 0x00}) {
      ShortTable table("QZTSTREF.TAB", 0x9C41, coding, 0, first, first == 0 ? 1 : 5);
      ASSERT_TRUE(table.ok());
      for (const auto &text : texts) CompareToUnicode(coding, text, 96, 96);
    }
  }
  ShortTable table("QZTSTREF.TAB", 0x9C41, DBCODE_GB, 0);
  ASSERT_TRUE(table.ok());
  for (int coding : kCodings) {
    UnicodeTableCoding = coding;
    for (const auto &text : texts) CompareToUnicode(coding, text, 96, 96);
  }
}


// Short calls read the table mapped now: tables mapped anew between them
// (other entries in the same coding, whose view may come back at the same
// address), the real one again after them, and a from-Unicode table one
// byte short of whole, which the short way leaves to the general one.
TEST(UnicodeReference, ShortCallsReadATableMappedAnew) {
  std::mt19937 rng(31);
  auto to_unicode = [&rng](int coding) {
    for (int length = 1; length <= 31; ++length)
      for (int k = 0; k < 8; ++k) CompareToUnicode(coding, RandomBytes(rng, static_cast<std::size_t>(length), true), length, length);
  };
  auto from_unicode = [&rng](int coding) {
    for (int length = 1; length <= 20; ++length)
      for (int k = 0; k < 8; ++k) {
        auto text = RandomUnits(rng, static_cast<std::size_t>(length));
        text[0] = 0x4E2D;
        // The last entry, which the table one byte short does not hold.
        if (k == 0) text.back() = 0xFFFF;
        CompareFromUnicode(coding, text, length, 2 * length + 2);
      }
  };
  for (int coding : kCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 0), 1);
    to_unicode(coding);
    for (int first : {0xB0, 0x41}) {
      ShortTable table("QZTSTREF.TAB", 0x9C41, coding, 0, first, 5);
      ASSERT_TRUE(table.ok());
      to_unicode(coding);
    }
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 0), 1);
    to_unicode(coding);
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 1), 1);
    from_unicode(coding);
    for (std::size_t size : {std::size_t{2 * 0x10000}, std::size_t{2 * 0x10000 - 1}}) {
      for (int first : {0xB0, 0x41}) {
        ShortTable table("QZTSTREF.TAB", size, coding, 1, first, 7);
        ASSERT_TRUE(table.ok());
        from_unicode(coding);
      }
    }
    ASSERT_EQ(Conv_SelectUnicodeTable(coding, 1), 1);
    from_unicode(coding);
  }
}

}  // namespace
