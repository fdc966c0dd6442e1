// Both detectors over real text: samples written for these tests, encoded
// at build time with iconv in GB 2312, Big5, Shift-JIS and EUC-JP. Each
// sample is cut into pieces of 8, 16, 64 and 256 bytes on character
// boundaries; the acceptance rate of every detector on every sample is
// checked against what the detectors' rules promise, and a check that fails
// shows the whole table of its detector.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "patterns.h"
#include "qzdbcs32.h"

namespace {

struct Sample {
  const char *name;
  int coding;
};
constexpr Sample kSamples[] = {
    {"gb", DBCODE_GB}, {"big5", DBCODE_BIG5}, {"sjis", DBCODE_SHIFTJIS}, {"eucjp", DBCODE_EUCJIS}};
constexpr int kDetected[] = {DBCODE_GB, DBCODE_BIG5, DBCODE_SHIFTJIS, DBCODE_EUCJIS};
constexpr int kSizes[] = {8, 16, 64, 256};

const char *Name(int coding) {
  for (const auto &s : kSamples)
    if (s.coding == coding) return s.name;
  return "?";
}

Bytes Load(const char *name) {
  std::ifstream in(std::string(QZ_DETECT_FIXTURE_DIR) + "/samples/" + name + ".txt", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Byte length of the character that starts with b in the sample's coding
// (the samples hold no half-width katakana and no three-byte EUC codes).
std::size_t CharLength(int coding, unsigned char b) {
  if (coding == DBCODE_SHIFTJIS) return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
  return b >= 0x81 ? 2 : 1;
}

struct Piece {
  std::size_t start, size;
};

// Pieces of whole characters, at most size bytes (at least size - 1), one
// starting at every character of the text.
std::vector<Piece> SlidingPieces(int coding, const Bytes &text, std::size_t size) {
  std::vector<std::size_t> starts;
  for (std::size_t p = 0; p < text.size(); p += CharLength(coding, text[p])) starts.push_back(p);
  starts.push_back(text.size());
  std::vector<Piece> pieces;
  std::size_t end = 0;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    while (end + 1 < starts.size() && starts[end + 1] - starts[i] <= size) ++end;
    if (end + 1 >= starts.size()) break;  // the rest is shorter than a piece
    pieces.push_back({starts[i], starts[end] - starts[i]});
  }
  return pieces;
}

struct Rate {
  int accepted = 0, total = 0;
  double percent() const { return total ? 100.0 * accepted / total : 0.0; }
};

// rates[kind][sample][detector][size]
using Rates = std::map<std::string, std::map<int, std::map<int, std::map<int, Rate>>>>;

Rates Measure() {
  Rates rates;
  int context = 0x70000;
  for (const auto &sample : kSamples) {
    Bytes text = Load(sample.name);
    EXPECT_GT(text.size(), 1500u) << sample.name << " sample missing";
    for (int size : kSizes) {
      auto pieces = SlidingPieces(sample.coding, text, static_cast<std::size_t>(size));
      for (int coding : kDetected) {
        // The stateless detector on every piece; the byte after a piece is
        // the next byte of the text.
        Rate &stateless = rates["stateless"][sample.coding][coding][size];
        for (const auto &piece : pieces) {
          Bytes bytes(text.begin() + static_cast<long>(piece.start),
                      text.begin() + static_cast<long>(piece.start + piece.size));
          auto buf = Exact(bytes, 1, text[piece.start + piece.size]);
          stateless.accepted += DbcsIsCurrentCode(coding, buf.data(), static_cast<int>(piece.size));
          ++stateless.total;
        }
        // The positional detector in modes 1 and 2 over a stream of
        // consecutive pieces, laid out in rows of 640 units 16 apart,
        // starting at each of the first 16 characters.
        for (int mode : {1, 2}) {
          Rate &positional = rates[mode == 1 ? "positional mode 1" : "positional mode 2"]
                                  [sample.coding][coding][size];
          for (std::size_t shift = 0; shift < 16 && shift < pieces.size(); ++shift) {
            ++context;
            for (std::size_t i = shift; i < pieces.size();) {
              const Piece &piece = pieces[i];
              Bytes bytes(text.begin() + static_cast<long>(piece.start),
                          text.begin() + static_cast<long>(piece.start + piece.size));
              auto buf = Exact(bytes);
              int x = static_cast<int>(piece.start % 640);
              int y = 20 + 16 * static_cast<int>(piece.start / 640);
              positional.accepted += DbcsIsCurrentCode2(coding, buf.data(), static_cast<int>(piece.size),
                                                        x, y, context, mode);
              ++positional.total;
              // The next piece starts where this one ends.
              std::size_t next = i;
              while (next < pieces.size() && pieces[next].start < piece.start + piece.size) ++next;
              if (next == i) break;
              i = next;
            }
          }
        }
      }
    }
  }
  return rates;
}

const Rates &Results() {
  static const Rates rates = Measure();
  return rates;
}

// The rates of one detector as a table: % of pieces accepted, for pieces of
// 8 / 16 / 64 / 256 bytes.
std::string RatesTable(const char *kind) {
  std::string table = std::string("\n") + kind +
                      " detector: % of pieces accepted (pieces of 8 / 16 / 64 / 256 bytes)\n";
  char cell[64];
  std::snprintf(cell, sizeof cell, "  %-6s", "text");
  table += cell;
  for (int coding : kDetected) {
    std::snprintf(cell, sizeof cell, " | as %-22s", Name(coding));
    table += cell;
  }
  table += "\n";
  const auto &by_sample = Results().at(kind);
  for (const auto &sample : kSamples) {
    std::snprintf(cell, sizeof cell, "  %-6s", sample.name);
    table += cell;
    for (int coding : kDetected) {
      const auto &by_size = by_sample.at(sample.coding).at(coding);
      std::snprintf(cell, sizeof cell, " | %5.1f %5.1f %5.1f %5.1f", by_size.at(8).percent(),
                    by_size.at(16).percent(), by_size.at(64).percent(), by_size.at(256).percent());
      table += cell;
    }
    table += "\n";
  }
  return table;
}

double Percent(const char *kind, int text, int detector, int size) {
  return Results().at(kind).at(text).at(detector).at(size).percent();
}

TEST(RealText, StatelessAcceptsItsOwnCoding) {
  SCOPED_TRACE(RatesTable("stateless"));
  for (int size : kSizes) {
    for (int coding : kDetected) {
      // GB and EUC-JP text never has the trails that would say no.
      double floor = coding == DBCODE_GB || coding == DBCODE_EUCJIS ? 100.0 : 99.0;
      EXPECT_GE(Percent("stateless", coding, coding, size), floor) << Name(coding) << " " << size;
    }
  }
}

TEST(RealText, StatelessCannotRejectShortPiecesWhereItCountsPairs) {
  SCOPED_TRACE(RatesTable("stateless"));
  // Big5 needs 21 pairs and Shift-JIS 41 before they can say no.
  for (const auto &sample : kSamples) {
    for (int size : {8, 16}) {
      EXPECT_EQ(Percent("stateless", sample.coding, DBCODE_BIG5, size), 100.0) << sample.name;
      EXPECT_EQ(Percent("stateless", sample.coding, DBCODE_SHIFTJIS, size), 100.0) << sample.name;
    }
  }
}

TEST(RealText, StatelessRejectsTheOtherCodingOfAPair) {
  SCOPED_TRACE(RatesTable("stateless"));
  struct {
    int text, detector;
  } pairs[] = {
      {DBCODE_GB, DBCODE_BIG5},     {DBCODE_BIG5, DBCODE_GB},     {DBCODE_EUCJIS, DBCODE_SHIFTJIS},
      {DBCODE_SHIFTJIS, DBCODE_EUCJIS}, {DBCODE_EUCJIS, DBCODE_BIG5}, {DBCODE_GB, DBCODE_SHIFTJIS},
  };
  for (const auto &p : pairs)
    EXPECT_LE(Percent("stateless", p.text, p.detector, 256), 10.0)
        << Name(p.text) << " text as " << Name(p.detector);
}

TEST(RealText, PositionalAcceptsItsOwnCoding) {
  for (const char *kind : {"positional mode 1", "positional mode 2"}) {
    SCOPED_TRACE(RatesTable(kind));
    for (int size : kSizes) {
      for (int coding : kDetected) {
        // GB and EUC-JP text holds no byte their rules refuse.
        double floor = coding == DBCODE_GB || coding == DBCODE_EUCJIS ? 100.0 : 99.0;
        EXPECT_GE(Percent(kind, coding, coding, size), floor) << kind << " " << Name(coding) << " " << size;
      }
    }
  }
}

TEST(RealText, PositionalRejectsTheOtherCodingOfAPair) {
  struct {
    int text, detector, size;
    double ceiling;
  } cases[] = {
      {DBCODE_BIG5, DBCODE_GB, 64, 10.0},      {DBCODE_GB, DBCODE_BIG5, 64, 10.0},
      {DBCODE_BIG5, DBCODE_GB, 16, 10.0},      {DBCODE_SHIFTJIS, DBCODE_EUCJIS, 16, 10.0},
      {DBCODE_EUCJIS, DBCODE_SHIFTJIS, 16, 10.0}, {DBCODE_GB, DBCODE_SHIFTJIS, 16, 10.0},
  };
  for (const auto &c : cases)
    for (const char *kind : {"positional mode 1", "positional mode 2"}) {
      SCOPED_TRACE(RatesTable(kind));
      EXPECT_LE(Percent(kind, c.text, c.detector, c.size), c.ceiling)
          << kind << ": " << Name(c.text) << " text as " << Name(c.detector) << ", " << c.size;
    }
}

}  // namespace
