// The ranked detector: which coding is a text in, best first, with a
// confidence for each.
//
// Every family of codings that share one byte structure reads the text its
// own way, and each reading gets a cost: -log2 of the probability of its
// characters under the statistics of the family's language (tables of the
// model, by code cell), plus a penalty for every byte sequence that is not
// a character of the family and for every pair on a cell its code table
// leaves empty. The confidences are the readings' probabilities relative to
// each other. Inside a family the smallest coding that has every character
// met is named first (GB2312, then GBK, then GB18030), its supersets after
// it with the same confidence.
//
// The text may be fed in chunks cut anywhere: a character cut by a chunk's
// end is completed by the next, and every cost and every decision to drop a
// reading that has fallen far behind is taken at the same place of the text
// whatever the chunks, so the answer does not depend on them. Memory is the
// object itself (a few hundred bytes); nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::detect {

// Readings, in the order that breaks ties between equal costs.
enum Family : int {
  kAscii,
  kUtf8,
  kGb,
  kBig5,
  kEucKr,
  kEucJp,
  kSjis,
  kIso2022Jp,
  kHz,
  kWindows1252,
  kUtf16Le,
  kUtf16Be,
  kFamilies
};

struct Reading {
  std::int64_t cost = 0;      // quarter bits, beyond the shared ASCII cost for ASCII-based readings
  std::uint64_t invalid = 0;  // sequences that are no character, and pairs on empty cells
  std::uint64_t wide = 0;     // characters that are not single ASCII bytes (shifts included)
  std::uint8_t level = 1;     // the smallest coding of the family that has every character met
  std::uint8_t mode = 0;      // shift state of ISO-2022-JP and HZ
  std::uint8_t carry_len = 0; // bytes of a character cut by the end of the input so far
  bool alive = true;          // dropped once it is hopelessly behind
  bool started = false;       // a character has been read (a byte order mark counts only first)
  unsigned char carry[7] = {};
};

struct RankedGuess {
  int coding;  // coding index of qzconv.h
  double confidence;
};

class RankedDetector {
 public:
  void Reset() { *this = RankedDetector(); }
  void Feed(const unsigned char *data, std::size_t size);
  // The codings, best first, up to max of them; returns how many.
  std::size_t Result(RankedGuess *out, std::size_t max) const;

  // Most codings Result can name.
  static constexpr std::size_t kMaxGuesses = 19;

 private:
  void FeedSegment(const unsigned char *data, std::size_t size);
  void Prune();
  std::int64_t Total(int family) const;

  Reading reading_[kFamilies];
  std::int64_t ascii_cost_ = 0;  // of every byte below 0x80, while the UTF-16 readings need it
  std::uint64_t offset_ = 0;
  bool decided_ = false;  // one reading left that the rest cannot change
};

}  // namespace qz::detect
