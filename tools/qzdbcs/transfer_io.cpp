#include "transfer_io.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace qzdbcs {

bool LineChunks::Next(std::vector<unsigned char> &piece) {
  for (;;) {
    // The last line feed that may end a piece.
    std::size_t cut = 0;
    for (std::size_t i = pending_.size(); i > searched_; --i) {
      if (pending_[i - 1] == '\n' && !(i >= 2 && pending_[i - 2] == '~')) {
        cut = i;
        break;
      }
    }
    if (eof_) cut = pending_.size();
    if (cut == 0 && pending_.size() >= kMaxPiece) {
      cut = safe_cut_(pending_.data(), pending_.size());
      if (cut == 0)
        throw ToolError(in_.name() + ": the line at byte offset " +
                        std::to_string(offset_ - pending_.size()) + " runs on for more than " +
                        std::to_string(kMaxPiece / 1024) +
                        " KiB inside a double-byte run; it cannot be decoded in bounded memory");
    }
    if (cut > 0) {
      piece.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cut));
      piece.push_back(0);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(cut));
      searched_ = 0;
      return true;
    }
    if (eof_) return false;
    searched_ = pending_.size();
    std::size_t had = pending_.size();
    pending_.resize(had + kChunkSize);
    std::size_t n = in_.Read(pending_.data() + had, kChunkSize);
    pending_.resize(had + n);
    offset_ += n;
    if (n == 0) eof_ = true;
  }
}

// The library's HZ decoder, followed from an initial state: "~~", "~{",
// "~" LF (with one more LF, if there is one, taken too), "~" CR x in ASCII
// mode, pairs and "~}" in GB mode. A cut is safe where a whole step leaves
// it in ASCII mode with three bytes of lookahead still inside the text.
std::size_t HzSafeCut(const unsigned char *text, std::size_t size) {
  std::size_t n = 0, safe = 0;
  bool gb = false;
  while (size >= 3 && n < size - 3) {
    const unsigned char c = text[n];
    if (!gb) {
      if (c == '~') {
        const unsigned char d = text[n + 1];
        if (d == '~') {
          n += 2;
        } else if (d == '{') {
          gb = true;
          n += 2;
        } else if (d == '\r' || d == '\n') {
          n += (d == '\r' || text[n + 2] == '\n') ? 3 : 2;
        } else {
          ++n;
        }
      } else {
        ++n;
      }
    } else {
      if (c == '~' && text[n + 1] == '}') gb = false;
      n += 2;
    }
    if (!gb) safe = n;
  }
  return safe;
}

std::size_t RemoveHzSoftBreaks(unsigned char *text, std::size_t size) {
  std::size_t r = 0, w = 0;
  bool gb = false;
  while (r < size) {
    const unsigned char c = text[r];
    if (!gb) {
      if (c == '~' && r + 1 < size) {
        const unsigned char d = text[r + 1];
        if (d == '\n' || (d == '\r' && r + 2 < size && text[r + 2] == '\n')) {
          r += d == '\n' ? 2 : 3;
          continue;
        }
        if (d == '~' || d == '{') {
          gb = d == '{';
          text[w++] = c;
          text[w++] = d;
          r += 2;
          continue;
        }
      }
      text[w++] = c;
      ++r;
      continue;
    }
    // GB mode, as the library's decoder reads it: pairs up to "~}".
    if (r + 1 >= size) {
      text[w++] = c;
      ++r;
      continue;
    }
    if (c == '~' && text[r + 1] == '}') gb = false;
    text[w++] = c;
    text[w++] = text[r + 1];
    r += 2;
  }
  return w;
}

// The library's ISO-2022 decoder is at its top level right after
// "ESC ( x", and stays there up to the next ESC or shift-out. A safe cut is
// the end of the text when nothing of that kind follows its last "ESC ( x"
// (or the text holds neither at all), else right after that "ESC ( x".
std::size_t Iso2022SafeCut(const unsigned char *text, std::size_t size) {
  std::size_t after = 0;  // just past the last "ESC ( x"
  bool control_since = false;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == 0x1B && i + 2 < size && text[i + 1] == '(') {
      after = i + 3;
      control_since = false;
      i += 2;
    } else if (text[i] == 0x1B || text[i] == 0x0E) {
      control_since = true;
    }
  }
  if (!control_since) return size;
  return after;
}

}  // namespace qzdbcs
