// The escape-sequence (ISO-2022) and MIME encoded-word decoders written
// out plainly, one rule a line in the order the library's documentation
// gives them, over a byte vector with explicit reads: the reference the
// fuzz targets compare the library's decoders with.
//
// A decoder may read past its length to finish a unit, but never past the
// source's terminating zero, and what a unit cut off there gives is the
// library's own choice. So every read goes through At(): a read at or
// past the length that reaches a zero byte marks the result as cut, and
// the caller compares only results that are not cut.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "qzdbcs32.h"

namespace mailforms_reference {

using Bytes = std::vector<unsigned char>;

class Source {
 public:
  // text: the source bytes before the terminator; length as passed.
  Source(const Bytes &text, int length) : text_(text), length_(length) {}
  unsigned char At(long j) {
    if (j < 0) return Cut();
    if (j < length_ && static_cast<std::size_t>(j) < text_.size())
      return text_[static_cast<std::size_t>(j)];
    // At or past the length a unit runs into the terminating zero (the
    // first zero there) or stops short of it.
    for (long k = length_ < 0 ? 0 : length_; k <= j; ++k)
      if (static_cast<std::size_t>(k) >= text_.size() || text_[static_cast<std::size_t>(k)] == 0)
        return Cut();
    return text_[static_cast<std::size_t>(j)];
  }
  bool cut() const { return cut_; }

 private:
  unsigned char Cut() {
    cut_ = true;
    return 0;
  }
  const Bytes &text_;
  long length_;
  bool cut_ = false;
};

// A 7-bit pair of a run in the coding's form: EUC, or through the
// library's character routines to Shift-JIS or (outside ESC K runs) Big5.
inline void Pair(Bytes &out, unsigned char a, unsigned char b, bool esc_k) {
  int lead = a | 0x80, trail = b | 0x80;
  const int coding = GetDBCoding();
  if (coding == DBCODE_SHIFTJIS)
    Conv_EUC_To_ShiftJIS_Char(&lead, &trail);
  else if (coding == DBCODE_BIG5 && !esc_k)
    Conv_GB_To_Big5_Char(&lead, &trail);
  out.push_back(static_cast<unsigned char>(lead & 0xFF));
  out.push_back(static_cast<unsigned char>(trail & 0xFF));
}

// Outside a run or word: a byte below 0x80 is written unchanged; one of
// 0x80 or more together with the byte after it, unexamined.
inline void Ordinary(Source &s, unsigned char c, long *i, Bytes *out) {
  out->push_back(c);
  if (c < 0x80) {
    ++*i;
  } else {
    out->push_back(s.At(*i + 1));
    *i += 2;
  }
}

// Conv_ISO2022_To_EUC_Str; nullopt when a unit is cut off.
inline std::optional<Bytes> Iso2022(const Bytes &text, int length, bool brackets) {
  Bytes out;
  if (length <= 0) return out;
  Source s(text, length);
  const std::size_t limit = static_cast<std::size_t>(length);
  long i = 0;
  while (i < length) {
    const unsigned char c = s.At(i);
    if (c == 0x0E) {
      ++i;
      for (;;) {
        const unsigned char x = s.At(i++);
        if (x == 0x0F) break;
        if (x <= 0x20) {
          out.push_back(x);
        } else {
          const unsigned char y = s.At(i++);
          Pair(out, x, y, false);
        }
        if (out.size() >= limit || i >= length) break;
      }
    } else if (c == 0x1B) {
      const unsigned char e = s.At(i + 1);
      i += 2;
      if (brackets) out.push_back('[');
      if (e == '$') {
        const unsigned char f = s.At(i++);
        if (f == ')') {
          ++i;  // the final byte of the designation, unread
        } else {
          if (f == '(') ++i;  // the final byte, not looked at
          for (;;) {
            const unsigned char a = s.At(i), b = s.At(i + 1);
            i += 2;
            if (b == 0x1B || (a == 0x1B && b == '(')) break;
            Pair(out, a, b, false);
            if (out.size() >= limit || i >= length) break;
          }
          ++i;  // one more byte after the run
        }
      } else if (e == 'K') {
        for (;;) {
          const unsigned char a = s.At(i++);
          if (a == 0x1B) break;
          const unsigned char b = s.At(i++);
          Pair(out, a, b, true);
          if (out.size() >= limit || i >= length) break;
        }
      }
      if (brackets) out.push_back(']');
    } else {
      Ordinary(s, c, &i, &out);
    }
    if (s.cut()) return std::nullopt;
    if (out.size() >= limit) break;
  }
  if (s.cut()) return std::nullopt;
  return out;
}

inline int Base64Index(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 64;
  if (c == 0) return 65;
  return 0;
}

inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Conv_MIME_To_EUC_Str; nullopt when a unit is cut off.
inline std::optional<Bytes> Mime(const Bytes &text, int length) {
  Bytes out;
  if (length <= 0) return out;
  Source s(text, length);
  const std::size_t limit = static_cast<std::size_t>(length);
  long i = 0;
  while (i < length) {
    const unsigned char c = s.At(i);
    if (c == '=' && s.At(i + 1) != '?') {
      out.push_back(s.At(i + 1));
      i += 2;
    } else if (c == '=') {
      // The character set, skipped unread.
      long j = i + 2;
      if (s.At(j) != '?')
        while (j < length - 1 && s.At(j) != '?') ++j;
      ++j;
      const unsigned char letter = s.At(j++);
      if (s.At(j) != '?') {
        i = j;
      } else {
        i = j + 1;
        if (letter == 'B' || letter == 'b') {
          for (;;) {
            if (s.At(i) == '?' && s.At(i + 1) == '=') {
              i += 2;
              break;
            }
            if (s.At(i) == '=') {
              ++i;
            } else {
              const int k1 = Base64Index(s.At(i)), k2 = Base64Index(s.At(i + 1)),
                        k3 = Base64Index(s.At(i + 2)), k4 = Base64Index(s.At(i + 3));
              i += 4;
              out.push_back(static_cast<unsigned char>((k1 * 4 + (k2 / 16) % 4) % 256));
              if (k3 < 64)
                out.push_back(static_cast<unsigned char>((k2 % 16) * 16 + (k3 / 4) % 16));
              if (k3 < 64 && k4 < 64) out.push_back(static_cast<unsigned char>((k3 % 4) * 64 + k4));
            }
            if (s.cut() || out.size() >= limit || i >= length) break;
          }
        } else if (letter == 'Q' || letter == 'q') {
          for (;;) {
            if (s.At(i) == '?' && s.At(i + 1) == '=') {
              i += 2;
              break;
            }
            if (s.At(i) == '=') {
              const int hi = HexValue(s.At(i + 1));
              const int lo = hi < 0 ? -1 : HexValue(s.At(i + 2));
              if (lo < 0) break;  // ordinary decoding goes on at the '='
              out.push_back(static_cast<unsigned char>(hi * 16 + lo));
              i += 3;
            } else {
              out.push_back(s.At(i));
              ++i;
            }
            if (s.cut() || out.size() >= limit || i >= length) break;
          }
        }
      }
    } else {
      Ordinary(s, c, &i, &out);
    }
    if (s.cut()) return std::nullopt;
    if (out.size() >= limit) break;
  }
  if (s.cut()) return std::nullopt;
  return out;
}

}  // namespace mailforms_reference
