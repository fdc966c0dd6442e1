// Line-aligned input for decode, in bounded memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common.h"

namespace qzdbcs {

// Where a piece of a line too long to hold may end: the length of the
// longest prefix of text[0 .. size) after which its decoder is back in its
// initial state (so that decoding the rest on its own gives what decoding
// the whole would), or 0 when there is none.
using SafeCut = std::function<std::size_t(const unsigned char *text, std::size_t size)>;

// The safe cuts of the library's HZ decoder and ISO-2022 decoder.
std::size_t HzSafeCut(const unsigned char *text, std::size_t size);
std::size_t Iso2022SafeCut(const unsigned char *text, std::size_t size);

// Removes HZ soft line breaks ("~" LF, "~" CR LF) outside GB runs from
// text[0 .. size), in place; returns the new size. RFC 1843 gives them no
// output. The library's HZ decoder takes "~" LF LF as one break and so
// loses the line end of an empty line after a soft break (the tool's own
// encoder writes that), so decode takes them out before it.
std::size_t RemoveHzSoftBreaks(unsigned char *text, std::size_t size);

// Reads the input in pieces that end after a line feed (one not preceded
// by '~', which may continue a line), so that a 7-bit run, which never
// crosses a line end in well-formed text, is never cut. A line longer than
// kMaxPiece is cut where safe_cut says; when it finds no place, the line
// is reported (ToolError) rather than held whole.
class LineChunks {
 public:
  static constexpr std::size_t kMaxPiece = 1024 * 1024;

  LineChunks(InputFile &in, SafeCut safe_cut) : in_(in), safe_cut_(std::move(safe_cut)) {}
  // The next piece, followed by a zero byte in the vector; false at the end.
  bool Next(std::vector<unsigned char> &piece);
  // The bytes read so far.
  unsigned long long offset() const { return offset_; }

 private:
  InputFile &in_;
  SafeCut safe_cut_;
  std::vector<unsigned char> pending_;
  bool eof_ = false;
  std::size_t searched_ = 0;  // pending_[0..searched_) holds no line end to cut at
  unsigned long long offset_ = 0;
};

}  // namespace qzdbcs
