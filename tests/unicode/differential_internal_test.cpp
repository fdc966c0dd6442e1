// The tables against the platform's own code-page conversion (iconv on
// Linux, the system's tables on Windows) over the whole code space: every
// double-byte character of each coding through DBCS2Unicode, every BMP
// code unit from U+0100 through Unicode2DBCS. The differences that remain
// fall into the classes below; each class is counted and printed, and a
// difference in no class fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "exact_buffer.h"
#include "platform/platform.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

using namespace qz;

namespace {

struct Coding {
  int id;
  const char *name;
};
const Coding kTableCodings[] = {
    {DBCODE_GB, "GB (936)"}, {DBCODE_BIG5, "Big5 (950)"}, {DBCODE_SHIFTJIS, "Shift-JIS (932)"},
    {DBCODE_KS, "KS (949)"}};

bool IsPrivateUse(unsigned u) { return u >= 0xE000 && u <= 0xF8FF; }

// The double-byte characters of a coding's table: the cells of its layout.
std::vector<std::pair<int, int>> Cells(int coding) {
  std::vector<std::pair<int, int>> cells;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      bool in;
      if (coding == DBCODE_SHIFTJIS) {
        in = ((lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && trail != 0x7F && trail <= 0xFC;
      } else if (coding == DBCODE_BIG5) {
        in = lead >= 0xA1 && (trail <= 0x7E || trail >= 0xA1);
      } else {
        in = lead >= 0xA1 && trail >= 0xA1;
      }
      if (in) cells.emplace_back(lead, trail);
    }
  }
  return cells;
}

// The platform's units for bytes; empty on failure.
std::vector<unsigned short> PlatformUnits(int cp, const unsigned char *bytes, int n) {
  unsigned short out[8] = {};
  int got = qz::platform::MultiByteToUtf16(cp, bytes, n, out, 8);
  return std::vector<unsigned short>(out, out + (got > 0 ? got : 0));
}

class Classes {
 public:
  void Note(const std::string &cls, const char *example = nullptr) {
    if (example != nullptr && counts_[cls] < 10) examples_[cls] += std::string("\n      ") + example;
    ++counts_[cls];
  }
  void Fail(const std::string &what) {
    if (failures_.size() < 20) failures_.push_back(what);
    ++failed_;
  }
  void Report(const char *title) {
    std::printf("%s\n", title);
    for (auto &[cls, n] : counts_)
      std::printf("  %6d  %s%s\n", n, cls.c_str(), examples_[cls].c_str());
    for (auto &f : failures_) ADD_FAILURE() << title << ": " << f;
    EXPECT_EQ(failed_, 0) << title;
  }

 private:
  std::map<std::string, int> counts_;
  std::map<std::string, std::string> examples_;
  std::vector<std::string> failures_;
  int failed_ = 0;
};

TEST(UnicodeDifferential, EveryDoubleByteCharacterToUnicode) {
  for (const Coding &c : kTableCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(c.id, 0), 1) << "no table file found for " << c.name;
    int cp = Conv_CodePageOfCoding(c.id);
    Classes classes;
    for (auto [lead, trail] : Cells(c.id)) {
      ExactBuffer<unsigned char> src{lead, trail};
      ExactBuffer<unsigned short> ours(2);
      ASSERT_EQ(DBCS2Unicode(c.id, src.data(), 2, ours.data(), 1), 1);
      src[0] = static_cast<unsigned char>(lead);
      src[1] = static_cast<unsigned char>(trail);
      std::vector<unsigned short> ref = PlatformUnits(cp, src.data(), 2);
      // The code page's default character (U+003F, or U+30FB for 932) in
      // place of a double-byte code says it has none there.
      bool ref_default = ref.size() == 1 && (ref[0] == 0x3F || (cp == 932 && ref[0] == 0x30FB));
      bool ref_has = ref.size() == 1 && ref[0] != 0xFFFD && !(ref_default && ours[0] == 0xFFFD);
      if (ref_has && ours[0] == ref[0]) continue;
      if (!ref_has && ours[0] == 0xFFFD) continue;  // neither has a character
      char what[96];
      std::snprintf(what, sizeof what, "%02X%02X: table U+%04X, code page %s%04X", lead, trail,
                    ours[0], ref_has ? "U+" : "none ", ref.empty() ? 0 : ref[0]);
      if (ref_has && IsPrivateUse(ref[0])) {
        classes.Note(ours[0] == 0xFFFD
                         ? "code page gives a private-use unit, the table none"
                         : "code page gives a private-use unit, the table a character");
      } else if (ref_has && ours[0] != 0xFFFD) {
        // Both know a character, and not the same one: the sources of the
        // two mappings disagree. Listed, not failed.
        classes.Note("table and code page give different characters", what);
      } else {
        classes.Fail(what);
      }
    }
    classes.Report((std::string(c.name) + ", to Unicode: differences from the code page").c_str());
  }
}

TEST(UnicodeDifferential, EveryCodeUnitFromUnicode) {
  for (const Coding &c : kTableCodings) {
    ASSERT_EQ(Conv_SelectUnicodeTable(c.id, 1), 1) << "no table file found for " << c.name;
    int cp = Conv_CodePageOfCoding(c.id);
    Classes classes;
    for (unsigned u = 0x100; u <= 0xFFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      // A negative count always goes the table way.
      ExactBuffer<unsigned short> src{static_cast<int>(u), 0};
      ExactBuffer<unsigned char> ours(2 + 3);
      int n = Unicode2DBCS(c.id, src.data(), -1, ours.data(), 2 + 1 + 2);
      ASSERT_GE(n, 1);
      unsigned char ref[8] = {};
      int m = qz::platform::Utf16ToMultiByte(cp, src.data(), 1, ref, 8);
      bool same = m == n && std::equal(ref, ref + m, ours.data());
      if (same) continue;
      bool ours_none = n == 1 && ours[0] == '?';
      bool ref_none = m <= 0 || (m == 1 && ref[0] == '?');
      if (ours_none && ref_none) continue;
      std::vector<unsigned short> ref_back = ref_none ? std::vector<unsigned short>()
                                                      : PlatformUnits(cp, ref, m);
      std::vector<unsigned short> ours_back = PlatformUnits(cp, ours.data(), n);
      bool ref_exact = ref_back.size() == 1 && ref_back[0] == u;
      bool ours_exact = ours_back.size() == 1 && ours_back[0] == u;
      char what[96];
      std::snprintf(what, sizeof what, "U+%04X: table %02X%02X, code page %02X%02X (%d)", u,
                    ours[0], n > 1 ? ours[1] : 0, ref[0], m > 1 ? ref[1] : 0, m);
      if (ours_none && !ref_exact) {
        classes.Note("code page writes a near character (best fit), the table \"?\"");
      } else if (ours_none && IsPrivateUse(u)) {
        classes.Note("code page has a code for a private-use unit, the table \"?\"");
      } else if (ours_exact && ref_exact) {
        classes.Note("two codes of one character; table and code page choose differently");
      } else if (ref_none && !ours_none) {
        classes.Note("table has a character the code page lacks");
      } else if (ours_none) {
        // Only the euro sign, one byte (0x80) in code page 936, which the
        // source of the tables does not have.
        if (c.id == DBCODE_GB && u == 0x20AC)
          classes.Note("code page has a code the table lacks (U+20AC, byte 0x80)");
        else
          classes.Fail(what);
      } else if (!ours_none && !ref_none) {
        // Both write a code, and the code page reads the table's code as
        // another unit: the sources of the two mappings disagree.
        classes.Note("table and code page write different codes", what);
      } else {
        classes.Fail(what);
      }
    }
    classes.Report(
        (std::string(c.name) + ", from Unicode: differences from the code page").c_str());
  }
}

}  // namespace
