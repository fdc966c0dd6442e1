// The readings of the ranked detector, one family of codings each, and the
// ranking of their costs. ranked.h says what a reading is. One file of
// some 700 lines on purpose: the readings share the cost model and the
// chunk-carrying scan, which a split would have to expose or repeat.
//
// Byte structure of each family (a byte that starts none of these, or a
// sequence cut short, is invalid and read as one byte):
//   GB       00-7F; lead 81-FE, trail 40-7E 80-FE; 81-84|90-E3 30-39 81-FE 30-39
//   Big5     00-7F; lead 81-FE, trail 40-7E A1-FE
//   EUC-KR   00-7F; lead 81-FE, trail 41-5A 61-7A 81-FE
//   EUC-JP   00-7F; A1-FE A1-FE (JIS X 0208); 8E A1-DF (kana); 8F A1-FE A1-FE (JIS X 0212)
//   SJIS     00-7F; A1-DF (kana); lead 81-9F E0-FC, trail 40-7E 80-FC
//   UTF-8    the well-formed sequences (no overlongs, surrogates or values past 10FFFF)
//   UTF-16   units; a high surrogate with a low one; FEFF first is a byte order mark
//   ISO-2022-JP  7-bit; ESC $ @ / ESC $ B to JIS X 0208 pairs 21-7E, ESC ( B / ESC ( J back,
//            ESC ( I to half-width kana, ESC $ ( D to JIS X 0212
//   HZ       7-bit; ~{ to GB 2312 pairs 21-77 21-7E, ~} back, ~~ a tilde, ~ newline nothing
//   Windows-1252  every byte but 81 8D 8F 90 9D; the fallback for text that is
//            none of the others (Western European text), each high byte
//            charged as much as a rare character
//
// ASCII bytes cost the same in every ASCII-based reading, so those readings
// leave them out of their own cost and the detector sums them once, for the
// comparison with the UTF-16 readings; a pair whose trail is below 0x80, and
// the 7-bit readings' pairs and escapes, take back the ASCII cost of the
// bytes they read otherwise.
#include "detect/ranked/ranked.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/codespace.h"
#include "detect/ranked/model_layout.h"
#include "qzconv.h"

namespace qz::detect {
namespace {

// Penalties, in quarter bits like the model's costs.
constexpr std::int64_t kInvalidCost = 4 * 48;    // a byte sequence that is no character
constexpr std::int64_t kEmptyCellCost = 4 * 40;  // a pair on a cell without a character
// A character cut off by the end of the text: a text ends with a whole
// character, so the cut costs as much as bytes that are none.
constexpr std::int64_t kCutCost = kInvalidCost;
constexpr std::int64_t kLatinByteCost = 4 * 16;  // a high byte read as Windows-1252
// A designation of JIS X 0208 (ESC $ B, ESC $ @): seen in nothing but
// ISO-2022-JP text, it all but decides the reading.
constexpr std::int64_t kDesignationBonus = 4 * 32;
// A reading this far behind the best is dropped (its confidence would be
// below 2^-100).
constexpr std::int64_t kDropMargin = 4 * 100;
// Readings this far behind the best are not named at all.
constexpr std::int64_t kListMargin = 4 * 40;
// Drops are decided at these multiples of the input offset only, so that
// the answer does not depend on how the input was cut into chunks.
constexpr std::uint64_t kPruneEvery = 256;

// A family's table of cells: cost and level side by side.
struct CellTable {
  const unsigned char *cost;
  const unsigned char *level;
};

struct Model {
  const unsigned char *ascii;
  const unsigned char *kana;
  unsigned char gb18030_four;
  unsigned char supplementary;
  CellTable gb, big5, sjis, jis0208, jis0212, kr;
  const unsigned char *unicode;
};

Model MakeModel() {
  const unsigned char *p = kModelFile + kHeaderBytes;
  auto table = [p](std::size_t at, std::size_t cells) { return CellTable{p + at, p + at + cells}; };
  return Model{p + kAsciiAt,
               p + kKanaAt,
               p[kGb18030FourAt],
               p[kSupplementaryAt],
               table(kGbAt, kGbCells),
               table(kBig5At, kBig5Cells),
               table(kSjisAt, kSjisCells),
               table(kJis0208At, kJisCells),
               table(kJis0212At, kJisCells),
               table(kKrAt, kKrCells),
               p + kUnicodeAt};
}

const Model &TheModel() {
  static const Model model = MakeModel();
  return model;
}

inline bool In(unsigned b, unsigned lo, unsigned hi) { return b - lo <= hi - lo; }

// A pair on a cell of a table: its cost, or the empty-cell penalty.
inline void Cell(const CellTable &t, std::size_t cell, Reading &r) {
  const unsigned level = t.level[cell];
  if (level == 0) {
    r.cost += kEmptyCellCost;
    ++r.invalid;
    return;
  }
  r.cost += t.cost[cell];
  r.level = std::max(r.level, static_cast<std::uint8_t>(level));
  ++r.wide;
}

inline void Invalid(Reading &r) {
  r.cost += kInvalidCost;
  ++r.invalid;
}

// Each Step reads one character at p (avail > 0 bytes there, p[0] not an
// ASCII byte for the ASCII-based readings) and returns its length, or 0
// when the character may continue past avail.
template <Family F>
std::size_t Step(const unsigned char *p, std::size_t avail, Reading &r, const Model &m);

template <>
std::size_t Step<kAscii>(const unsigned char *, std::size_t, Reading &r, const Model &) {
  Invalid(r);
  return 1;
}

template <>
std::size_t Step<kGb>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  const unsigned lead = p[0];
  if (!In(lead, 0x81, 0xFE)) {
    Invalid(r);
    return 1;
  }
  if (avail < 2) return 0;
  const unsigned trail = p[1];
  if (In(trail, 0x40, 0xFE) && trail != 0x7F) {
    Cell(m.gb, (lead - 0x81) * kGbTrails + (trail - 0x40), r);
    if (trail < 0x80) r.cost -= m.ascii[trail];
    return 2;
  }
  if (In(trail, 0x30, 0x39) && (In(lead, 0x81, 0x84) || In(lead, 0x90, 0xE3))) {
    if (avail < 3) return 0;
    if (In(p[2], 0x81, 0xFE)) {
      if (avail < 4) return 0;
      if (In(p[3], 0x30, 0x39)) {
        r.cost += m.gb18030_four - m.ascii[trail] - m.ascii[p[3]];
        r.level = 3;
        ++r.wide;
        return 4;
      }
    }
  }
  Invalid(r);
  return 1;
}

// A pair of Big5 or EUC-KR: lead 0x81..0xFE and a trail whose column in
// the family's table Column gives (-1: no trail of the family).
template <int (*Column)(unsigned), std::size_t kTrails>
std::size_t LeadTrail(const unsigned char *p, std::size_t avail, Reading &r, const CellTable &t,
                      const Model &m) {
  const unsigned lead = p[0];
  if (!In(lead, 0x81, 0xFE)) {
    Invalid(r);
    return 1;
  }
  if (avail < 2) return 0;
  const unsigned trail = p[1];
  const int column = Column(trail);
  if (column < 0) {
    Invalid(r);
    return 1;
  }
  Cell(t, (lead - 0x81) * kTrails + static_cast<unsigned>(column), r);
  if (trail < 0x80) r.cost -= m.ascii[trail];
  return 2;
}

int Big5Column(unsigned trail) {
  if (In(trail, 0x40, 0x7E)) return static_cast<int>(trail - 0x40);
  if (In(trail, 0xA1, 0xFE)) return static_cast<int>(63 + trail - 0xA1);
  return -1;
}

int EucKrColumn(unsigned trail) {
  const bool ok = In(trail, 0x41, 0x5A) || In(trail, 0x61, 0x7A) || In(trail, 0x81, 0xFE);
  return ok ? static_cast<int>(trail - 0x40) : -1;
}

template <>
std::size_t Step<kBig5>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  return LeadTrail<Big5Column, kBig5Trails>(p, avail, r, m.big5, m);
}

template <>
std::size_t Step<kEucKr>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  return LeadTrail<EucKrColumn, kGbTrails>(p, avail, r, m.kr, m);
}

inline std::size_t JisCell(unsigned row, unsigned cell) { return (row - 0x21) * 94 + (cell - 0x21); }

template <>
std::size_t Step<kEucJp>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  const unsigned b = p[0];
  if (IsEucByte(b)) {
    if (avail < 2) return 0;
    if (IsEucByte(p[1])) {
      Cell(m.jis0208, JisCell(b - 0x80, p[1] - 0x80u), r);
      return 2;
    }
  } else if (b == 0x8E) {
    if (avail < 2) return 0;
    if (IsHalfWidthKana(p[1])) {
      r.cost += m.kana[p[1] - 0xA1];
      ++r.wide;
      return 2;
    }
  } else if (b == 0x8F) {
    if (avail < 2) return 0;
    if (IsEucByte(p[1])) {
      if (avail < 3) return 0;
      if (IsEucByte(p[2])) {
        Cell(m.jis0212, JisCell(p[1] - 0x80u, p[2] - 0x80u), r);
        return 3;
      }
    }
  }
  Invalid(r);
  return 1;
}

template <>
std::size_t Step<kSjis>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  const unsigned lead = p[0];
  if (IsHalfWidthKana(lead)) {
    r.cost += m.kana[lead - 0xA1];
    ++r.wide;
    return 1;
  }
  if (IsSjisCodePageLead(lead)) {
    if (avail < 2) return 0;
    const unsigned trail = p[1];
    if (IsSjisTrail(trail)) {
      const auto row = static_cast<unsigned>(SjisRow(lead));
      Cell(m.sjis, row * kSjisTrails + (trail - 0x40), r);
      if (trail < 0x80) r.cost -= m.ascii[trail];
      return 2;
    }
  }
  Invalid(r);
  return 1;
}

inline unsigned UnicodeCost(std::uint32_t cp, const Model &m) {
  return cp < 0x10000 ? m.unicode[cp] : m.supplementary;
}

template <>
std::size_t Step<kUtf8>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  const unsigned b = p[0];
  std::size_t length;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  std::uint32_t cp;
  if (In(b, 0xC2, 0xDF)) {
    length = 2;
    cp = b & 0x1F;
  } else if (In(b, 0xE0, 0xEF)) {
    length = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (In(b, 0xF0, 0xF4)) {
    length = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    Invalid(r);
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= avail) return 0;
    const unsigned c = p[i];
    if (!(i == 1 ? In(c, lo, hi) : In(c, 0x80, 0xBF))) {
      Invalid(r);
      return 1;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (!(cp == 0xFEFF && !r.started)) r.cost += UnicodeCost(cp, m);
  ++r.wide;
  return length;
}

template <bool kBigEndian>
std::size_t StepUtf16(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  auto unit = [](const unsigned char *q) {
    return static_cast<std::uint32_t>(kBigEndian ? Load16BE(q) : Load16LE(q));
  };
  if (avail < 2) return 0;
  const std::uint32_t u = unit(p);
  if (In(u, 0xD800, 0xDBFF)) {
    if (avail < 4) return 0;
    if (In(unit(p + 2), 0xDC00, 0xDFFF)) {
      r.cost += m.supplementary;
      ++r.wide;
      return 4;
    }
    Invalid(r);
    return 2;
  }
  if (In(u, 0xDC00, 0xDFFF)) {
    Invalid(r);
    return 2;
  }
  if (!(u == 0xFEFF && !r.started)) r.cost += m.unicode[u];
  if (u >= 0x80) ++r.wide;
  return 2;
}

template <>
std::size_t Step<kUtf16Le>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  return StepUtf16<false>(p, avail, r, m);
}

template <>
std::size_t Step<kUtf16Be>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  return StepUtf16<true>(p, avail, r, m);
}

// ISO-2022-JP shift states.
enum : std::uint8_t { kJisAscii, kJis0208, kJisKana, kJis0212 };

template <>
std::size_t Step<kIso2022Jp>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  const unsigned b = p[0];
  if (b >= 0x80) {
    Invalid(r);
    return 1;
  }
  if (b == 0x1B) {
    // The escape sequences: their bytes cost nothing in this reading.
    static constexpr struct {
      const char *bytes;
      std::uint8_t mode;
    } kEscapes[] = {{"\x1B$B", kJis0208}, {"\x1B$@", kJis0208}, {"\x1B(B", kJisAscii},
                    {"\x1B(J", kJisAscii}, {"\x1B(I", kJisKana}, {"\x1B$(D", kJis0212}};
    for (const auto &e : kEscapes) {
      const std::size_t n = std::strlen(e.bytes);
      const std::size_t have = std::min(n, avail);
      if (std::memcmp(p, e.bytes, have) != 0) continue;
      if (have < n) return 0;
      for (std::size_t i = 0; i < n; ++i) r.cost -= m.ascii[p[i]];
      if (e.mode == kJis0208) r.cost -= kDesignationBonus;
      r.mode = e.mode;
      ++r.wide;
      return n;
    }
    return 1;  // any other escape reads as its ASCII byte
  }
  if (r.mode == kJisAscii || b < 0x21 || b == 0x7F) return 1;
  if (r.mode == kJisKana) {
    if (!In(b, 0x21, 0x5F)) {
      Invalid(r);
      return 1;
    }
    r.cost += m.kana[b - 0x21] - m.ascii[b];
    ++r.wide;
    return 1;
  }
  if (avail < 2) return 0;
  if (!In(p[1], 0x21, 0x7E)) {
    Invalid(r);
    return 1;
  }
  Cell(r.mode == kJis0208 ? m.jis0208 : m.jis0212, JisCell(b, p[1]), r);
  r.cost -= m.ascii[b] + m.ascii[p[1]];
  return 2;
}

template <>
std::size_t Step<kHz>(const unsigned char *p, std::size_t avail, Reading &r, const Model &m) {
  const unsigned b = p[0];
  if (b >= 0x80) {
    Invalid(r);
    return 1;
  }
  if (b == '~') {
    if (avail < 2) return 0;
    const unsigned next = p[1];
    if (next == '{' || next == '}') {
      r.cost -= m.ascii[0x7E] + m.ascii[next];
      r.mode = next == '{' ? 1 : 0;
      ++r.wide;
      return 2;
    }
    if (next == '~' || next == '\n') return 2;
    Invalid(r);
    return 1;
  }
  if (r.mode == 0) return 1;
  if (b == '\n' || b == '\r') {
    r.mode = 0;  // a line ends a GB run that was not closed
    return 1;
  }
  if (!In(b, 0x21, 0x77)) {
    Invalid(r);
    return 1;
  }
  if (avail < 2) return 0;
  const unsigned trail = p[1];
  if (!In(trail, 0x21, 0x7E)) {
    Invalid(r);
    return 1;
  }
  const std::size_t cell = (b + 0x80 - 0x81) * kGbTrails + (trail + 0x80 - 0x40);
  if (m.gb.level[cell] == 1) {
    Cell(m.gb, cell, r);
  } else {
    r.cost += kEmptyCellCost;
    ++r.invalid;
  }
  r.cost -= m.ascii[b] + m.ascii[trail];
  return 2;
}

template <>
std::size_t Step<kWindows1252>(const unsigned char *p, std::size_t, Reading &r, const Model &) {
  const unsigned b = p[0];
  if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
    Invalid(r);
    return 1;
  }
  r.cost += kLatinByteCost;
  ++r.wide;
  return 1;
}

// Readings in which every ASCII byte is a character of its own and costs
// nothing beyond the shared ASCII cost.
constexpr bool AsciiBased(Family f) { return f != kUtf16Le && f != kUtf16Be; }
constexpr bool SkipsAscii(Family f) { return AsciiBased(f) && f != kIso2022Jp && f != kHz; }

// From i, the first byte of 0x80 or above (or n).
inline std::size_t SkipAsciiBytes(const unsigned char *p, std::size_t i, std::size_t n) {
  return static_cast<std::size_t>(SkipAscii(p + i, p + n) - p);
}

// Whether eight bytes hold one of 0x80 or above, or the byte b.
inline bool HasHighOrByte(std::uint64_t w, unsigned b) {
  const std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const std::uint64_t x = w ^ (ones * b);
  return ((w | ((x - ones) & ~x)) & highs) != 0;
}

// From i, the first byte that is not plain ASCII for a 7-bit reading in its
// ASCII state: a byte of 0x80 or above, or its shift byte.
inline std::size_t SkipUnshifted(const unsigned char *p, std::size_t i, std::size_t n, unsigned shift) {
  while (n - i >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (HasHighOrByte(w, shift)) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80 && p[i] != shift) ++i;
  return i;
}

// Reads the complete characters of p[0..n); returns the bytes read (the
// rest is a character that may continue).
template <Family F>
std::size_t Scan(const unsigned char *p, std::size_t n, Reading &r, const Model &m) {
  std::size_t i = 0;
  while (i < n) {
    if constexpr (SkipsAscii(F)) {
      if (p[i] < 0x80) {
        i = SkipAsciiBytes(p, i, n);
        r.started = true;
        continue;
      }
    } else if constexpr (F == kIso2022Jp || F == kHz) {
      if (r.mode == 0) {
        const std::size_t j = SkipUnshifted(p, i, n, F == kHz ? '~' : 0x1B);
        if (j != i) {
          i = j;
          r.started = true;
          continue;
        }
      }
    }
    const std::size_t length = Step<F>(p + i, n - i, r, m);
    if (length == 0) break;
    r.started = true;
    i += length;
  }
  return i;
}

// Feeds one family: first completes a character carried from before.
template <Family F>
void FeedReading(const unsigned char *p, std::size_t n, Reading &r, const Model &m) {
  if (r.carry_len > 0) {
    unsigned char joined[sizeof r.carry + 8];
    const std::size_t carried = r.carry_len;
    const std::size_t take = std::min(n, sizeof joined - carried);
    std::memcpy(joined, r.carry, carried);
    std::memcpy(joined + carried, p, take);
    std::size_t done = 0;
    while (done < carried) {
      // A cut sequence that was no character leaves its other bytes to be
      // read again, ASCII ones among them.
      const bool ascii = SkipsAscii(F) && joined[done] < 0x80;
      const std::size_t length = ascii ? 1 : Step<F>(joined + done, carried + take - done, r, m);
      if (length == 0) break;
      r.started = true;
      done += length;
    }
    if (done < carried) {
      // Still cut: then all of p was too short to end it.
      r.carry_len = static_cast<std::uint8_t>(carried + take - done);
      std::memmove(r.carry, joined + done, r.carry_len);
      return;
    }
    r.carry_len = 0;
    p += done - carried;
    n -= done - carried;
  }
  const std::size_t used = Scan<F>(p, n, r, m);
  r.carry_len = static_cast<std::uint8_t>(n - used);
  std::memcpy(r.carry, p + used, n - used);
}

using Feeder = void (*)(const unsigned char *, std::size_t, Reading &, const Model &);
constexpr Feeder kFeeders[kFamilies] = {
    FeedReading<kAscii>, FeedReading<kUtf8>,      FeedReading<kGb>, FeedReading<kBig5>,
    FeedReading<kEucKr>, FeedReading<kEucJp>,     FeedReading<kSjis>, FeedReading<kIso2022Jp>,
    FeedReading<kHz>,    FeedReading<kWindows1252>, FeedReading<kUtf16Le>, FeedReading<kUtf16Be>};

// The codings of each family, smallest first; a reading's level picks the
// first that has every character it met.
struct FamilyCodings {
  int codings[3];
  int count;
};
constexpr FamilyCodings kCodings[kFamilies] = {
    {{QZ_ASCII}, 1},
    {{QZ_UTF8}, 1},
    {{QZ_GB2312, QZ_GBK, QZ_GB18030}, 3},
    {{QZ_BIG5, QZ_CP950, QZ_BIG5HKSCS}, 3},
    {{QZ_EUCKR, QZ_CP949}, 2},
    {{QZ_EUCJP}, 1},
    {{QZ_SHIFTJIS, QZ_CP932}, 2},
    {{QZ_ISO2022JP}, 1},
    {{QZ_HZ}, 1},
    {{QZ_WINDOWS1252}, 1},
    {{QZ_UTF16LE}, 1},
    {{QZ_UTF16BE}, 1},
};

}  // namespace

void RankedDetector::Feed(const unsigned char *data, std::size_t size) {
  if (decided_) {
    offset_ += size;
    return;
  }
  while (size > 0) {
    const std::size_t to_prune = static_cast<std::size_t>(kPruneEvery - offset_ % kPruneEvery);
    const std::size_t take = std::min(size, to_prune);
    FeedSegment(data, take);
    offset_ += take;
    data += take;
    size -= take;
    if (offset_ % kPruneEvery == 0) Prune();
    if (decided_) {
      offset_ += size;
      return;
    }
  }
}

void RankedDetector::FeedSegment(const unsigned char *data, std::size_t size) {
  const Model &m = TheModel();
  if (reading_[kUtf16Le].alive || reading_[kUtf16Be].alive) {
    for (std::size_t i = 0; i < size; ++i)
      if (data[i] < 0x80) ascii_cost_ += m.ascii[data[i]];
  }
  // Plain ASCII at the start of the segment (no escape, no tilde) is read
  // alike by every ASCII-based reading that is not inside a character or a
  // shift: it is passed over once for all of them.
  std::size_t plain = 0;
  while (size - plain >= 8) {
    std::uint64_t w;
    std::memcpy(&w, data + plain, 8);
    if (HasHighOrByte(w, 0x1B) || HasHighOrByte(w, '~')) break;
    plain += 8;
  }
  while (plain < size && data[plain] < 0x80 && data[plain] != 0x1B && data[plain] != '~') ++plain;
  for (int f = 0; f < kFamilies; ++f) {
    Reading &r = reading_[f];
    if (!r.alive) continue;
    const bool skip = plain > 0 && AsciiBased(static_cast<Family>(f)) && r.carry_len == 0 && r.mode == 0;
    if (skip) r.started = true;
    kFeeders[f](data + (skip ? plain : 0), size - (skip ? plain : 0), r, m);
  }
}

std::int64_t RankedDetector::Total(int family) const {
  const Reading &r = reading_[family];
  std::int64_t cost = r.cost + (r.carry_len > 0 ? kCutCost : 0);
  if (AsciiBased(static_cast<Family>(family))) cost += ascii_cost_;
  return cost;
}

void RankedDetector::Prune() {
  std::int64_t best = INT64_MAX;
  for (int f = 0; f < kFamilies; ++f)
    if (reading_[f].alive) best = std::min(best, Total(f));
  int alive = 0, last = 0;
  for (int f = 0; f < kFamilies; ++f) {
    if (reading_[f].alive && Total(f) > best + kDropMargin) reading_[f].alive = false;
    if (reading_[f].alive) {
      ++alive;
      last = f;
    }
  }
  // One reading left, and nothing further could change what it names: the
  // rest of the text need not be read.
  decided_ = alive == 1 && reading_[last].level >= kCodings[last].count;
}

std::size_t RankedDetector::Result(RankedGuess *out, std::size_t max) const {
  if (offset_ == 0 || max == 0) return 0;
  // Readings that see nothing but ASCII read the same text as the ASCII
  // reading: one candidate, each of whose codings is then as right as ASCII.
  const Reading &ascii = reading_[kAscii];
  const bool plain = ascii.alive && ascii.invalid == 0 && ascii.carry_len == 0;
  auto same_as_ascii = [&](int f) {
    const Reading &r = reading_[f];
    return plain && AsciiBased(static_cast<Family>(f)) && r.wide == 0 && r.invalid == 0 && r.carry_len == 0;
  };
  struct Candidate {
    int family;
    std::int64_t cost;
  };
  Candidate candidates[kFamilies];
  int n = 0;
  std::int64_t best = INT64_MAX;
  for (int f = 0; f < kFamilies; ++f) {
    if (!reading_[f].alive || (f != kAscii && same_as_ascii(f))) continue;
    candidates[n++] = {f, Total(f)};
    best = std::min(best, Total(f));
  }
  std::stable_sort(candidates, candidates + n,
                   [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += std::exp2(static_cast<double>(best - candidates[i].cost) / 4);
  std::size_t written = 0;
  auto put = [&](int family, double confidence) {
    const FamilyCodings &fc = kCodings[family];
    const int first = std::min<int>(reading_[family].level, fc.count) - 1;
    for (int c = first; c < fc.count && written < max; ++c) out[written++] = {fc.codings[c], confidence};
  };
  for (int i = 0; i < n && written < max; ++i) {
    const Candidate &c = candidates[i];
    if (c.cost > best + kListMargin) break;
    const double confidence = std::exp2(static_cast<double>(best - c.cost) / 4) / sum;
    put(c.family, confidence);
    if (c.family == kAscii) {
      for (int f = kAscii + 1; f < kFamilies; ++f)
        if (reading_[f].alive && same_as_ascii(f)) put(f, confidence);
    }
  }
  return written;
}

}  // namespace qz::detect
