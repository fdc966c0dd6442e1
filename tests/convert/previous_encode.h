// The conversion API's straight paths from UTF-8 and UTF-16LE into the
// double-byte codings as they were before the eight-units-a-turn AVX2
// loop (commit 05ff43f), kept word for word (FindPair made inline): the
// encode loop test holds the present paths to them. Not built into the
// library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/codec.h"
#include "convert/tables.h"
#include "convert/utf.h"
#include "core/codespace.h"

namespace qz_previous_encode {

using namespace qz;
using namespace qz::convert;

enum class Form { kPlain, kEucJP, kGB18030, kHKSCS };

// The bytes a table value stands for.
template <Form kForm>
std::size_t ValueLength(std::uint32_t v) {
  if (v < 0x100) return 1;
  if (kForm == Form::kEucJP && v < 0x8000) return 3;
  return 2;
}

template <Form kForm>
void PutValue(std::uint32_t v, std::uint8_t *out) {
  if (v < 0x100) {
    out[0] = static_cast<std::uint8_t>(v);
  } else if (kForm == Form::kEucJP && v < 0x8000) {
    out[0] = 0x8F;
    out[1] = static_cast<std::uint8_t>(v >> 8 | 0x80);
    out[2] = static_cast<std::uint8_t>((v & 0xFF) | 0x80);
  } else {
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v & 0xFF);
  }
}

// Big5-HKSCS: the pair that starts with first and ends with second (0 for
// any second: whether first starts one), or null.
inline const PairEntry *FindPair(const CodingData &d, char32_t first, char32_t second) {
  for (std::size_t k = 0; k < d.pair_count; ++k)
    if (d.pairs[k].first == first && (second == 0 || d.pairs[k].second == second)) return &d.pairs[k];
  return nullptr;
}

// Writes the value of one BMP code point c (from the encoding table), when
// it is a plain one; 0 when not (the general path's).
template <Form kForm>
std::size_t PutFast(const CodingData &d, char32_t c, std::uint8_t *out, std::size_t room) {
  const std::uint32_t v = d.bmp[c];  // 0 for the surrogates and what the coding lacks
  if (v == 0) return 0;
  if (kForm == Form::kHKSCS && FindPair(d, c, 0) != nullptr) return 0;
  if (v >= 0x8000 && room >= 2) {  // a lead and a trail: the common case
    out[0] = static_cast<std::uint8_t>(v >> 8);
    out[1] = static_cast<std::uint8_t>(v);
    return 2;
  }
  const std::size_t need = ValueLength<kForm>(v);
  if (room < need) return 0;
  PutValue<kForm>(v, out);
  return need;
}

// From UTF-16LE: four units below 0x80 at a time, else one unit and its
// table value (a lead and a trail written at once). From UTF-8: eight
// bytes at a time up to the first of 0x80 or above (the ASCII before it
// with one store), then the run of three-byte sequences (all of CJK). The
// rest, and the last few units or bytes, one code point at a time.
template <Form kForm, bool kUtf16>
FastResult EncodeFast(const CodingData &d, const std::uint8_t *in, std::size_t size,
                      std::uint8_t *out, std::size_t room) {
  const std::uint16_t *const bmp = d.bmp;
  std::size_t i = 0, w = 0;
  if constexpr (kUtf16) {
    while (size - i >= 8 && room - w >= 8) {
      std::uint64_t units;
      std::memcpy(&units, in + i, 8);
      if ((units & 0xFF80FF80FF80FF80ull) == 0) {
        out[w] = in[i];
        out[w + 1] = in[i + 2];
        out[w + 2] = in[i + 4];
        out[w + 3] = in[i + 6];
        i += 8;
        w += 4;
        continue;
      }
      const unsigned c = Load16LE(in + i);
      if (c < 0x80) {
        out[w++] = static_cast<std::uint8_t>(c);
        i += 2;
        continue;
      }
      const unsigned v = bmp[c];
      if (v < 0x8000 || (kForm == Form::kHKSCS && FindPair(d, c, 0) != nullptr)) break;
      out[w] = static_cast<std::uint8_t>(v >> 8);
      out[w + 1] = static_cast<std::uint8_t>(v);
      w += 2;
      i += 2;
    }
    while (size - i >= 2) {
      const char32_t c = Load16LE(in + i);
      if (c < 0x80) {
        if (w == room) break;
        out[w++] = static_cast<std::uint8_t>(c);
        i += 2;
        continue;
      }
      const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
      if (n == 0) break;
      w += n;
      i += 2;
    }
  } else {
    for (;;) {
      while (size - i >= 8 && room - w >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t high = word & 0x8080808080808080ull;
        std::memcpy(out + w, in + i, 8);
        if (high == 0) {
          i += 8;
          w += 8;
          continue;
        }
        const std::size_t k = static_cast<std::size_t>(std::countr_zero(high)) >> 3;
        i += k;
        w += k;
        bool other = false;
        while (size - i >= 3 && room - w >= 2) {
          const unsigned b = in[i];
          // E1..EF with two continuation bytes, ED only below the
          // surrogates (80..9F: Hangul); E0 takes the general reader.
          const unsigned b1 = in[i + 1], b2 = in[i + 2];
          if (b - 0xE1 > 0xEF - 0xE1 || ((b1 & 0xC0) | (b2 & 0xC0) >> 2) != 0xA0) {
            other = true;
            break;
          }
          if (b == 0xED && b1 >= 0xA0) {  // a surrogate: the general path's
            other = true;
            break;
          }
          const unsigned v = bmp[(b & 0x0F) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu)];
          if (v < 0x8000) {
            other = true;
            break;
          }
          out[w] = static_cast<std::uint8_t>(v >> 8);
          out[w + 1] = static_cast<std::uint8_t>(v);
          w += 2;
          i += 3;
          if (i == size || in[i] < 0x80) break;
        }
        if (other) break;
      }
      if (i == size) break;
      const unsigned b = in[i];
      if (b < 0x80) {
        if (w == room) break;
        out[w++] = static_cast<std::uint8_t>(b);
        ++i;
        continue;
      }
      char32_t c;
      const std::size_t length = ReadUtf8(in + i, size - i, &c);
      if (length == 0 || c >= 0x10000) break;
      const std::size_t n = PutFast<kForm>(d, c, out + w, room - w);
      if (n == 0) break;
      w += n;
      i += length;
    }
  }
  return {i, w};
}

}  // namespace qz_previous_encode
