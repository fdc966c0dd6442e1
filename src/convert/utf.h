// UTF-8 and UTF-16 forms of a code point, both ways: the one place the
// codecs and the fast paths take them from.
//
// UTF-8: U+0000..U+007F one byte; ..U+07FF two (C2..DF, then 80..BF);
// ..U+FFFF three (E0 A0..BF, E1..EC, ED 80..9F, EE..EF; then 80..BF), the
// surrogates excluded; ..U+10FFFF four (F0 90..BF, F1..F3, F4 80..8F).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::convert {

inline bool IsScalarValue(char32_t c) { return c < 0xD800 || (c >= 0xE000 && c <= 0x10FFFF); }

// The length of the UTF-8 sequence a lead byte begins, 0 for a byte that
// begins none.
inline unsigned Utf8SequenceLength(unsigned b) {
  if (b < 0x80) return 1;
  if (b < 0xC2) return 0;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF5) return 4;
  return 0;
}

// The range of the byte after a lead byte (later ones are 80..BF).
inline void Utf8SecondRange(unsigned lead, unsigned *low, unsigned *high) {
  *low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  *high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
}

// One whole, well-formed sequence at p (n bytes available): its length
// and *c, or 0 when it is bad or cut.
inline unsigned ReadUtf8(const std::uint8_t *p, std::size_t n, char32_t *c) {
  const unsigned b = p[0];
  const unsigned length = Utf8SequenceLength(b);
  if (length == 0 || length > n) return 0;
  if (length == 1) {
    *c = b;
    return 1;
  }
  unsigned low, high;
  Utf8SecondRange(b, &low, &high);
  if (p[1] < low || p[1] > high) return 0;
  char32_t v = (b & (0x7Fu >> length)) << 6 | (p[1] & 0x3Fu);
  for (unsigned k = 2; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    v = v << 6 | (p[k] & 0x3Fu);
  }
  *c = v;
  return length;
}

inline unsigned Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes the scalar value c (room for Utf8Length(c) bytes at out).
inline unsigned PutUtf8(char32_t c, std::uint8_t *out) {
  if (c < 0x80) {
    out[0] = static_cast<std::uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<std::uint8_t>(0xC0 | c >> 6);
    out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<std::uint8_t>(0xE0 | c >> 12);
    out[1] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<std::uint8_t>(0xF0 | c >> 18);
  out[1] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

// UTF-16: one unit below U+10000, else a high surrogate D800..DBFF and a
// low one DC00..DFFF.
inline bool IsHighSurrogate(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline char32_t FromSurrogates(unsigned high, unsigned low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
inline unsigned HighSurrogate(char32_t c) { return 0xD800 + ((c - 0x10000) >> 10); }
inline unsigned LowSurrogate(char32_t c) { return 0xDC00 + ((c - 0x10000) & 0x3FF); }

}  // namespace qz::convert
