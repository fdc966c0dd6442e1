// Line-aligned input for the transfer subcommands (decode, encode).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common.h"

namespace qzdbcs {

// Reads the input in pieces that end after a line feed (one not preceded
// by '~', which may continue a line), so that a 7-bit run or an encoded
// word, which never crosses a line end in well-formed text, is never cut.
// A line longer than the buffer makes the buffer grow.
class LineChunks {
 public:
  explicit LineChunks(InputFile &in) : in_(in) {}
  // The next piece, followed by a zero byte in the vector; false at the end.
  bool Next(std::vector<unsigned char> &piece);
  // The bytes read so far.
  unsigned long long offset() const { return offset_; }

 private:
  InputFile &in_;
  std::vector<unsigned char> pending_;
  bool eof_ = false;
  std::size_t searched_ = 0;  // pending_[0..searched_) holds no line end to cut at
  unsigned long long offset_ = 0;
};

}  // namespace qzdbcs
