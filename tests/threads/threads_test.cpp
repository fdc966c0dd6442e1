// Several threads at once on what the README's thread rules call safe:
// the routines without state of their own (cell numbers, the Shift-JIS/EUC
// arithmetic, the stateless detector, the 7-bit and MIME decoders, the
// byte classes and stepping, number words) while nobody changes the
// current coding, and DBCS2Unicode or Unicode2DBCS in one coding and
// direction once a first call has mapped its table, in long calls and in
// short ones. Each thread compares every result with the one computed
// before the threads started. The native-tsan preset runs this program
// under ThreadSanitizer, which reports any access that is not ordered;
// natively and under Wine it checks the results.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "qzdbcs32.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 4;

using Bytes = std::vector<unsigned char>;
using Units = std::vector<unsigned short>;

// Runs job(thread) in kThreads threads started together; each returns the
// number of results that differed from the expected ones.
int InThreads(const std::function<int(int)> &job) {
  std::atomic<int> ready{0}, differ{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      differ.fetch_add(job(t));
    });
  for (auto &th : threads) th.join();
  return differ.load();
}

// Mixed text of a coding: every pair of the rows from lead, an ASCII word
// after every seventh.
Bytes Text(int lead_from, int lead_to, int trail_from, int trail_to) {
  Bytes text;
  int n = 0;
  for (int lead = lead_from; lead <= lead_to; ++lead)
    for (int trail = trail_from; trail <= trail_to; ++trail) {
      if (trail == 0x7F) continue;
      text.push_back(static_cast<unsigned char>(lead));
      text.push_back(static_cast<unsigned char>(trail));
      if (++n % 7 == 0) text.insert(text.end(), {' ', 'a', 'b', '1'});
    }
  return text;
}

Units ToUnicode(int coding, const Bytes &text) {
  Bytes src(text);
  src.push_back(0);
  Units out(text.size() + 1);
  const int n = DBCS2Unicode(coding, src.data(), static_cast<int>(text.size()), out.data(),
                             static_cast<int>(text.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// extra: room past two bytes a unit (two more make room for every unit).
Bytes FromUnicode(int coding, const Units &units, std::size_t extra = 0) {
  Bytes out(2 * units.size() + extra + 3);
  const int n = Unicode2DBCS(coding, units.data(), static_cast<int>(units.size()), out.data(),
                             static_cast<int>(2 * units.size() + extra));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Short pieces of text (the calls of a few characters that take a way of
// their own), each a copy.
template <typename Unit>
std::vector<std::vector<Unit>> ShortPieces(const std::vector<Unit> &text, std::size_t length) {
  std::vector<std::vector<Unit>> pieces;
  for (std::size_t at = 0; pieces.size() < 64 && at + length <= text.size(); at += 37)
    pieces.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(at),
                        text.begin() + static_cast<std::ptrdiff_t>(at + length));
  return pieces;
}

struct UnicodeCase {
  int coding;
  int lead_from, lead_to, trail_from, trail_to;
};
const UnicodeCase kUnicodeCases[] = {
    {DBCODE_GB, 0xA1, 0xF7, 0xA1, 0xFE},
    {DBCODE_BIG5, 0xA1, 0xF9, 0x40, 0xFE},
    {DBCODE_SHIFTJIS, 0x81, 0x9F, 0x40, 0xFC},
    {DBCODE_KS, 0xB0, 0xC8, 0xA1, 0xFE},
};

TEST(Threads, DBCS2UnicodeInOneCoding) {
  for (const UnicodeCase &c : kUnicodeCases) {
    const Bytes text = Text(c.lead_from, c.lead_to, c.trail_from, c.trail_to);
    const Units expected = ToUnicode(c.coding, text);
    ASSERT_GT(expected.size(), 1000u);
    const auto pieces = ShortPieces(text, 16);
    std::vector<Units> expected_pieces;
    for (const Bytes &p : pieces) expected_pieces.push_back(ToUnicode(c.coding, p));
    // The table mapped anew by a first call that meets no character, so
    // that the threads are the first to meet them.
    ToUnicode(c.coding == DBCODE_GB ? DBCODE_KS : DBCODE_GB, Bytes{'a'});
    ToUnicode(c.coding, Bytes{'a'});
    EXPECT_EQ(InThreads([&](int t) {
                int differ = 0;
                for (int r = 0; r < kRounds; ++r) {
                  // Each thread its own piece: from a different offset.
                  const std::size_t from = static_cast<std::size_t>(t) * 2;
                  Bytes piece(text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
                  Units whole = ToUnicode(c.coding, text);
                  differ += whole != expected;
                  differ += ToUnicode(c.coding, piece).empty();
                  for (std::size_t k = 0; k < pieces.size(); ++k)
                    differ += ToUnicode(c.coding, pieces[k]) != expected_pieces[k];
                }
                return differ;
              }),
              0)
        << "coding " << c.coding;
  }
}

TEST(Threads, Unicode2DBCSInOneCoding) {
  for (const UnicodeCase &c : kUnicodeCases) {
    const Bytes text = Text(c.lead_from, c.lead_to, c.trail_from, c.trail_to);
    const Units units = ToUnicode(c.coding, text);
    const Bytes expected = FromUnicode(c.coding, units);  // maps the table
    ASSERT_GT(expected.size(), 1000u);
    const auto pieces = ShortPieces(units, 10);
    std::vector<Bytes> expected_pieces;
    for (const Units &p : pieces) expected_pieces.push_back(FromUnicode(c.coding, p, 2));
    EXPECT_EQ(InThreads([&](int) {
                int differ = 0;
                for (int r = 0; r < kRounds; ++r) {
                  differ += FromUnicode(c.coding, units) != expected;
                  for (std::size_t k = 0; k < pieces.size(); ++k)
                    differ += FromUnicode(c.coding, pieces[k], 2) != expected_pieces[k];
                }
                return differ;
              }),
              0)
        << "coding " << c.coding;
  }
}

// One round of the routines without state of their own over text, as a
// list of results to compare.
std::vector<long long> Stateless(const Bytes &sjis, const Bytes &euc, const Bytes &iso, const Bytes &hz,
                                 const Bytes &mime) {
  std::vector<long long> r;
  for (int lead = 0x81; lead <= 0xFE; lead += 3)
    for (int trail = 0x40; trail <= 0xFE; trail += 5) {
      r.push_back(IndexGB(lead, trail, 0xA1));
      r.push_back(IndexBig5(lead, trail, 0xA1));
      r.push_back(IndexShiftJIS(lead, trail, 0));
      r.push_back(IndexKS(lead, trail, 0xB0));
      r.push_back(IndexEucJIS(lead, trail, 0xA1));
      r.push_back(HashFullDBCS(lead, trail, 0xA1));
      int l = lead, t = trail;
      Conv_ShiftJIS_To_EUC_Char(&l, &t);
      r.push_back(l << 8 | t);
      r.push_back(IsDBCSValid(lead, trail));
      r.push_back(IsLeadingChar(lead, trail) + 2 * IsFollowingChar(lead, trail));
    }
  Bytes a(sjis);
  a.push_back(0);
  Conv_ShiftJIS_To_EUC_Str(a.data(), a.data() + sjis.size());
  Bytes b(euc);
  b.push_back(0);
  Conv_EUC_To_ShiftJIS_Str(b.data(), b.data() + euc.size());
  for (unsigned char x : a) r.push_back(x);
  for (unsigned char x : b) r.push_back(x);
  for (int coding : {DBCODE_GB, DBCODE_BIG5, DBCODE_EUCJIS, DBCODE_SHIFTJIS}) {
    Bytes s(sjis);
    s.push_back(0);
    r.push_back(DbcsIsCurrentCode(coding, s.data(), static_cast<int>(sjis.size())));
  }
  for (const Bytes *seven : {&iso, &hz, &mime}) {
    Bytes src(*seven), dst(seven->size() + 8);
    src.push_back(0);
    const int len = static_cast<int>(seven->size());
    const int n = seven == &iso ? Conv_ISO2022_To_EUC_Str(src.data(), dst.data(), len, 0)
                  : seven == &hz ? Conv_HZ_To_Internal_Str(src.data(), dst.data(), len)
                                 : Conv_MIME_To_EUC_Str(src.data(), dst.data(), len);
    r.push_back(n);
    for (int i = 0; i < n; ++i) r.push_back(dst[static_cast<std::size_t>(i)]);
  }
  Bytes s(euc);
  s.push_back(0);
  for (int pos = 0; pos < static_cast<int>(euc.size()); pos += 7) {
    r.push_back(DBCSNextChar(s.data(), pos));
    r.push_back(IsDBCursorChar(s.data(), pos));
  }
  for (int n = 0; n < 100000; n += 997) {
    char words[32] = {};
    r.push_back(FormatDBCSNumber(words, n));
    for (char ch : words) r.push_back(ch);
  }
  for (int day = 1; day <= 28; day += 9) {
    char date[48] = {}, time[32] = {};
    r.push_back(FormatDBCSDate(date, 2000 + day, day % 12 + 1, day));
    r.push_back(FormatDBCSTime(time, day % 24, day));
    for (char ch : date) r.push_back(ch);
    for (char ch : time) r.push_back(ch);
  }
  return r;
}

TEST(Threads, RoutinesWithoutState) {
  SetDBCoding(DBCODE_EUCJIS);
  const Bytes sjis = Text(0x88, 0x9F, 0x40, 0xFC);
  const Bytes euc = Text(0xB0, 0xCF, 0xA1, 0xFE);
  const char *iso_text = "ab \x1b$B$3$s$K$A$O\x1b(B cd \x1b$B4A;z\x1b(J ef\n";
  const char *hz_text = "ab ~{<:Ky~} cd ~~ ~{VPND~}\n";
  const char *mime_text = "=?ISO-2022-JP?B?GyRCJEckOSEjGyhC?= and =?gb2312?Q?=D6=D0=CE=C4?=\n";
  Bytes iso, hz, mime;
  for (int i = 0; i < 50; ++i) {
    iso.insert(iso.end(), iso_text, iso_text + std::strlen(iso_text));
    hz.insert(hz.end(), hz_text, hz_text + std::strlen(hz_text));
    mime.insert(mime.end(), mime_text, mime_text + std::strlen(mime_text));
  }
  const auto expected = Stateless(sjis, euc, iso, hz, mime);
  EXPECT_EQ(InThreads([&](int) {
              int differ = 0;
              for (int r = 0; r < kRounds; ++r) differ += Stateless(sjis, euc, iso, hz, mime) != expected;
              return differ;
            }),
            0);
}

}  // namespace
