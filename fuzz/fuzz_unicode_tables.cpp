// DBCS2Unicode and Unicode2DBCS over malformed tables (any bytes, any
// size, odd ones included, or a real table with bytes changed) and over a
// table replaced by another at the same address: nothing is read outside
// the table or the texts; towards UTF-16 a text converted whole gives the
// units of its characters converted one by one, and each character gives
// the unit its table entry holds (U+FFFD past the table's end); after a
// replacement the text gives what the new table says, never a unit kept
// from the old one; towards a coding a text converted whole is its units
// converted one by one (outside Shift-JIS, whose space rule looks back).
// Towards UTF-16 a table of the input's own is made on a fraction of the
// inputs (building the library's pair units for it is the cost of a
// thousand other inputs); the rest read their text through a malformed
// table of the coding made once and mapped anew, which the library finds
// unchanged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_tables.h"
#include "qzdbcs32.h"
#include "unicode/unicode_table.h"

using namespace qz;

namespace {

#define Check(ok)                                           \
  do {                                                      \
    if (!(ok)) {                                            \
      std::fprintf(stderr, "line %d: %s\n", __LINE__, #ok); \
      std::abort();                                         \
    }                                                       \
  } while (0)

// EUC-JIS goes through the Shift-JIS table in pairs rewritten first, so it
// does not split into characters the way the others do; Shift-JIS stands
// for the "JS" tables.
constexpr int kCodings[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_SHIFTJIS, DBCODE_KS};

// The table bytes: the input's own (any size), or the real table of the
// coding and direction with some bytes changed. A block of exactly that
// size, so that any read past it is caught.
std::unique_ptr<unsigned char[]> MakeTable(FuzzInput &in, int coding, int direction,
                                           std::size_t *size) {
  const std::uint8_t how = in.Byte();
  if (how & 1) {
    std::size_t n = in.Byte();
    if (n > in.rest_size()) n = in.rest_size();
    if (how & 2) n = n * 2;  // sizes up to 510, odd ones too
    std::unique_ptr<unsigned char[]> t(new unsigned char[n == 0 ? 1 : n]);
    for (std::size_t i = 0; i < n; ++i)
      t[i] = in.rest_size() ? in.Byte() : static_cast<unsigned char>(i);
    *size = n;
    return t;
  }
  const std::vector<unsigned char> &real =
      fuzz_tables::File(fuzz_tables::TagIndex(coding), direction);
  std::size_t n = qz::tables::LayoutSize(real.data(), real.size());
  if (how & 2) n -= (static_cast<std::size_t>(in.Byte()) << 4) % n;  // cut short
  std::unique_ptr<unsigned char[]> t(new unsigned char[n]);
  std::memcpy(t.get(), real.data(), n);
  for (int k = in.Byte() % 16; k > 0; --k) {
    const std::size_t at = (static_cast<std::size_t>(in.Byte()) << 8 | in.Byte()) * 2 % n;
    t[at] = in.Byte();
  }
  *size = n;
  return t;
}

// The unit of each character of text converted alone through the table
// installed now; the number of characters.
std::vector<unsigned short> OneByOne(int coding, unsigned char *text, std::size_t n) {
  const bool sjis = coding == DBCODE_SHIFTJIS;
  auto lead = [&](unsigned b) {
    return sjis ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0xA1;
  };
  auto trail = [&](unsigned b) { return !sjis || (b >= 0x40 && b <= 0xFC && b != 0x7F); };
  std::vector<unsigned short> units;
  for (std::size_t i = 0; i < n;) {
    std::size_t len = lead(text[i]) && i + 1 < n && trail(text[i + 1]) ? 2 : 1;
    auto piece = ExactCopy(text + i, len);
    unsigned short unit[2] = {1, 1};
    Check(DBCS2Unicode(coding, piece.get(), static_cast<int>(len), unit, 1) == 1 && unit[1] == 0);
    units.push_back(unit[0]);
    i += len;
  }
  return units;
}

std::vector<unsigned short> Whole(int coding, unsigned char *text, std::size_t n) {
  std::unique_ptr<unsigned short[]> out(new unsigned short[n + 1]);
  const int got = DBCS2Unicode(coding, text, static_cast<int>(n), out.get(), static_cast<int>(n));
  Check(got >= 0 && static_cast<std::size_t>(got) <= n && out[static_cast<std::size_t>(got)] == 0);
  return std::vector<unsigned short>(out.get(), out.get() + got);
}

// The checks of a text through the table installed now, table[0, size):
// whole against one by one, and a pair of the coding's area gives its
// entry, or U+FFFD past the end. Returns the text converted whole.
std::vector<unsigned short> CheckText(int coding, const unsigned char *table, std::size_t size,
                                      unsigned char *text, std::size_t n) {
  const std::vector<unsigned short> whole = Whole(coding, text, n);
  Check(whole == OneByOne(coding, text, n));
  if (n >= 2 && text[0] >= 0xA1 && text[0] <= 0xFE && text[1] >= 0xA1 && text[1] <= 0xFE &&
      coding != DBCODE_SHIFTJIS) {
    const int index = Conv_IndexOfCoding(coding, text[0], text[1], 0xA1);
    const std::size_t at = 2 * static_cast<std::size_t>(index);
    const unsigned short want =
        at + 1 < size ? static_cast<unsigned short>(table[at] | table[at + 1] << 8) : 0xFFFD;
    Check(whole[0] == want);
  }
  return whole;
}

// The malformed coding -> UTF-16 table of each coding that most inputs
// convert their text through, made once in a block of exactly its size:
// the real table cut short at an odd size (the last rows past its end,
// half an entry at the end) with an entry of 0 in a late row (so that the
// loops leave the pairs from that lead byte on to the scalar way).
struct KeptTable {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t size = 0;
};
const KeptTable &Kept(int coding) {
  static KeptTable kept[4];
  const int tag = fuzz_tables::TagIndex(coding);
  KeptTable &t = kept[tag];
  if (t.size == 0) {
    const std::vector<unsigned char> &real = fuzz_tables::File(tag, CODING_TO_UNICODE);
    const std::size_t layout = qz::tables::LayoutSize(real.data(), real.size());
    t.size = layout / 4 * 3 + 1;
    t.bytes.reset(new unsigned char[t.size]);
    std::memcpy(t.bytes.get(), real.data(), t.size);
    const std::size_t zero = layout / 3 * 2 & ~std::size_t{1};
    t.bytes[zero] = t.bytes[zero + 1] = 0;
  }
  return t;
}

void ToUnicode(FuzzInput &in, int coding, bool fresh) {
  const std::size_t text_limit = 96;
  if (!fresh) {
    // A table mapped again as it was (a switch back to it, or a file
    // rewritten with the same bytes): what the library derived from it
    // before is found still right, and the text reads the table all the
    // same. Once more at the same address: the same text.
    const KeptTable &kept = Kept(coding);
    const std::size_t n = in.rest_size() > text_limit ? text_limit : in.rest_size();
    auto text = ExactCopy(in.rest(), n);
    fuzz_tables::Install(kept.bytes.get(), kept.size, coding, CODING_TO_UNICODE);
    const std::vector<unsigned short> first = CheckText(coding, kept.bytes.get(), kept.size, text.get(), n);
    fuzz_tables::Install(kept.bytes.get(), kept.size, coding, CODING_TO_UNICODE);
    Check(Whole(coding, text.get(), n) == first);
    fuzz_tables::Install(nullptr, 0, 0, -1);
    return;
  }
  std::size_t size_a = 0, size_b = 0;
  auto a = MakeTable(in, coding, CODING_TO_UNICODE, &size_a);
  const std::size_t n = in.rest_size() > text_limit ? text_limit : in.rest_size();
  auto text = ExactCopy(in.rest(), n);
  fuzz_tables::Install(a.get(), size_a, coding, CODING_TO_UNICODE);
  CheckText(coding, a.get(), size_a, text.get(), n);
  // Replaced at the same address by other bytes (what a new table mapped
  // where the old view was looks like): the text reads the new table.
  auto b = MakeTable(in, coding, CODING_TO_UNICODE, &size_b);
  const std::size_t common = size_a < size_b ? size_a : size_b;
  std::memcpy(a.get(), b.get(), common);
  fuzz_tables::Install(a.get(), common, coding, CODING_TO_UNICODE);
  Check(Whole(coding, text.get(), n) == OneByOne(coding, text.get(), n));
  fuzz_tables::Install(nullptr, 0, 0, -1);
}

// The real from-Unicode tables (128 KB) are not copied for each run: one
// exact-size copy each, changed in place and put back afterwards.
struct PatchedTable {
  unsigned char *bytes = nullptr;
  std::size_t size = 0;
  std::unique_ptr<unsigned char[]> owned;
  unsigned char *copy = nullptr;
  std::vector<std::pair<std::size_t, unsigned char>> undo;
  ~PatchedTable() {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) copy[it->first] = it->second;
  }
};

void MakeFromTable(FuzzInput &in, int coding, PatchedTable *t) {
  if ((in.rest_size() > 0 && (in.rest()[0] & 3) == 0)) {
    in.Byte();
    static unsigned char *copies[4] = {};
    static std::size_t sizes[4] = {};
    const int tag = fuzz_tables::TagIndex(coding);
    const std::vector<unsigned char> &real = fuzz_tables::File(tag, UNICODE_TO_CODING);
    if (copies[tag] == nullptr) {
      sizes[tag] = qz::tables::LayoutSize(real.data(), real.size());
      copies[tag] = new unsigned char[sizes[tag]];
      std::memcpy(copies[tag], real.data(), sizes[tag]);
    }
    t->copy = t->bytes = copies[tag];
    t->size = sizes[tag];
    for (int k = in.Byte() % 16; k > 0; --k) {
      const std::size_t at = (static_cast<std::size_t>(in.Byte()) << 8 | in.Byte()) * 2 % t->size;
      t->undo.emplace_back(at, t->bytes[at]);
      t->bytes[at] = in.Byte();
    }
    return;
  }
  t->owned = MakeTable(in, coding, UNICODE_TO_CODING, &t->size);
  t->bytes = t->owned.get();
}

void FromUnicode(FuzzInput &in, int coding) {
  PatchedTable patched;
  MakeFromTable(in, coding, &patched);
  unsigned char *const table = patched.bytes;
  const std::size_t size = patched.size;
  std::size_t count = in.rest_size() / 2 > 48 ? 48 : in.rest_size() / 2;
  std::unique_ptr<unsigned short[]> units(new unsigned short[count == 0 ? 1 : count]);
  for (std::size_t i = 0; i < count; ++i)
    units[i] = static_cast<unsigned short>(in.rest()[2 * i] | in.rest()[2 * i + 1] << 8);
  fuzz_tables::Install(table, size, coding, UNICODE_TO_CODING);
  const int room = static_cast<int>(2 * count);
  std::unique_ptr<unsigned char[]> out(new unsigned char[static_cast<std::size_t>(room) + 3]);
  const int got = Unicode2DBCS(coding, units.get(), static_cast<int>(count), out.get(), room);
  Check(got >= 0 && got <= room && out[static_cast<std::size_t>(got)] == 0);
  if (coding == DBCODE_SHIFTJIS) {
    fuzz_tables::Install(nullptr, 0, 0, -1);
    return;
  }
  // Unit by unit: the same bytes, as long as no unit writes a zero (an
  // entry whose first byte is zero ends the text).
  std::vector<unsigned char> alone;
  bool zero = false;
  for (std::size_t i = 0; i < count && !zero; ++i) {
    std::unique_ptr<unsigned short[]> one(new unsigned short[1]{units[i]});
    unsigned char bytes[2 + 3];
    fuzz_tables::Install(table, size, coding, UNICODE_TO_CODING);
    const int k = Unicode2DBCS(coding, one.get(), 1, bytes, 2);
    Check(k >= 0 && k <= 2);
    if (k == 0 || std::memchr(bytes, 0, static_cast<std::size_t>(k)) != nullptr) zero = true;
    alone.insert(alone.end(), bytes, bytes + k);
  }
  if (!zero)
    Check(static_cast<std::size_t>(got) == alone.size() &&
          std::equal(alone.begin(), alone.end(), out.get()));
  fuzz_tables::Install(nullptr, 0, 0, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t pick = in.Byte();
  const int coding = kCodings[pick % 4];
  if (pick & 0x80) {
    FromUnicode(in, coding);
  } else {
    // A coding -> UTF-16 table of the input's own costs the library its
    // pair units (256 KB) twice; one input in 512 makes one.
    ToUnicode(in, coding, InputHash(data, size) % 256 == 0);
  }
  return 0;
}
