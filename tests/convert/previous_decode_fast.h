// The conversion API's straight decoding paths of the double-byte codings
// to UTF-8 and UTF-16LE as they were before the AVX2 block loop (commit
// 05ff43f), kept word for word with the byte roles they read: the fast
// path test holds the library's paths to them. Not built into the library.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "convert/codec.h"
#include "convert/tables.h"
#include "convert/utf.h"
#include "core/codespace.h"

namespace qz_previous_fast {

using namespace qz;
using namespace qz::convert;

enum class Form { kPlain, kEucJP, kGB18030, kHKSCS };

// What each byte may be in a coding's code space.
constexpr std::uint8_t kLead = 1, kTrail = 2;
using ByteRoles = std::array<std::uint8_t, 256>;

constexpr ByteRoles MakeRoles(bool (*lead)(int), bool (*trail)(int)) {
  ByteRoles roles{};
  for (int b = 0x80; b < 256; ++b)
    roles[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>((lead(b) ? kLead : 0) | (trail(b) ? kTrail : 0));
  return roles;
}

constexpr bool IsEucJpLead(int b) { return b == 0x8E || b == 0x8F || IsEucByte(b); }

constexpr ByteRoles kEucRoles = MakeRoles(IsEucByte, IsEucByte);
constexpr ByteRoles kGbkRoles = MakeRoles(IsCodePageLead, IsGbkTrail);
constexpr ByteRoles kBig5Roles = MakeRoles(IsEucByte, IsBig5Trail);
constexpr ByteRoles kBig5CodePageRoles = MakeRoles(IsCodePageLead, IsBig5Trail);
constexpr ByteRoles kSjisRoles = MakeRoles(IsSjisCodePageLead, IsSjisTrail);
constexpr ByteRoles kEucJpRoles = MakeRoles(IsEucJpLead, IsEucByte);
constexpr ByteRoles kUhcRoles = MakeRoles(IsCodePageLead, IsUhcTrail);

// ---- fast paths (codec.h) -------------------------------------------------------

template <bool kUtf16>
std::size_t UnicodeLength(char32_t c) {
  return kUtf16 ? (c < 0x10000 ? 2 : 4) : Utf8Length(c);
}

template <bool kUtf16>
void PutUnicode(char32_t c, std::uint8_t *out) {
  if constexpr (kUtf16) {
    if (c < 0x10000) {
      Store16LE(out, static_cast<std::uint16_t>(c));
    } else {
      Store16LE(out, static_cast<std::uint16_t>(HighSurrogate(c)));
      Store16LE(out + 2, static_cast<std::uint16_t>(LowSurrogate(c)));
    }
  } else {
    PutUtf8(c, out);
  }
}

// Copies the ASCII bytes from in (at most n of them, and as many as fit
// in room) to UTF-8 or UTF-16LE; returns how many.
template <bool kUtf16>
std::size_t CopyAscii(const std::uint8_t *in, std::size_t n, std::uint8_t *out, std::size_t room) {
  if (kUtf16) room /= 2;
  const std::uint8_t *end = SkipAscii(in, in + std::min(n, room));
  const std::size_t k = static_cast<std::size_t>(end - in);
  if constexpr (kUtf16) {
    for (std::size_t j = 0; j < k; ++j) {
      out[2 * j] = in[j];
      out[2 * j + 1] = 0;
    }
  } else {
    std::memcpy(out, in, k);
  }
  return k;
}

// One character the pair tables do not hold (a single byte of the coding,
// a pair of code points, a four-byte or three-byte code, a bad sequence):
// written when it is a plain character, else 0 (the general path's).
template <const ByteRoles &kRoles, Form kForm, bool kUtf16>
std::size_t DecodeOther(const CodingData &d, const std::uint8_t *in, std::size_t size,
                        std::uint8_t *out, std::size_t room, std::size_t *written) {
  const unsigned b = in[0];
  char32_t c;
  std::size_t length;
  if ((kRoles[b] & kLead) != 0) {
    if (size < 2 || (kForm == Form::kEucJP && b == 0x8F)) return 0;
    const std::uint32_t e = d.grid.At(b, in[1]);
    if (e == 0 || (e & kPairFlag) != 0) return 0;
    c = e;
    length = 2;
  } else if (d.high != nullptr && d.high[b - 0x80] != 0) {
    c = d.high[b - 0x80];
    length = 1;
  } else {
    return 0;
  }
  const std::size_t need = UnicodeLength<kUtf16>(c);
  if (room < need) return 0;
  PutUnicode<kUtf16>(c, out);
  *written = need;
  return length;
}

// Eight bytes below 0x80 at in, written as UTF-8 or UTF-16LE.
template <bool kUtf16>
void PutAscii8(const std::uint8_t *in, std::uint8_t *out) {
  if constexpr (kUtf16) {
    // Each byte b becomes the little-endian unit b, 00: spread the eight
    // bytes of one word over two.
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    std::uint64_t low = word & 0xFFFFFFFFu, high = word >> 32;
    auto spread = [](std::uint64_t x) {
      x = (x | x << 16) & 0x0000FFFF0000FFFFull;
      x = (x | x << 8) & 0x00FF00FF00FF00FFull;
      return x;
    };
    low = spread(low);
    high = spread(high);
    std::memcpy(out, &low, 8);
    std::memcpy(out + 8, &high, 8);
  } else {
    std::memcpy(out, in, 8);
  }
}

// While 8 bytes of input and 16 of room are left: eight bytes at a time
// up to the first byte of 0x80 or above (the ASCII before it written with
// one store), then the run of two-byte characters of the BMP from the
// pair tables, one load each; anything else goes to DecodeOther, and the
// last few bytes through the same steps with their bounds checked.
template <const ByteRoles &kRoles, Form kForm, bool kUtf16>
FastResult DecodeFast(const CodingData &d, const std::uint8_t *in, std::size_t size,
                      std::uint8_t *out, std::size_t room) {
  const std::uint16_t *const pair16 = d.pair_utf16;
  const std::uint32_t *const pair8 = d.pair_utf8;
  std::size_t i = 0, w = 0;
  for (;;) {
    while (size - i >= 8 && room - w >= 16) {
      std::uint64_t word;
      std::memcpy(&word, in + i, 8);
      const std::uint64_t high = word & 0x8080808080808080ull;
      PutAscii8<kUtf16>(in + i, out + w);
      if (high == 0) {
        i += 8;
        w += kUtf16 ? 16 : 8;
        continue;
      }
      const std::size_t k = static_cast<std::size_t>(std::countr_zero(high)) >> 3;
      i += k;
      w += kUtf16 ? 2 * k : k;
      // A run of double-byte characters.
      bool other = false;
      while (size - i >= 2 && room - w >= 4) {
        const std::uint16_t pair = Load16LE(in + i);
        if constexpr (kUtf16) {
          const std::uint16_t u = pair16[pair];
          if (u == 0) {
            other = true;
            break;
          }
          Store16LE(out + w, u);
          w += 2;
        } else {
          const std::uint32_t e = pair8[pair];
          if (e == 0) {
            other = true;
            break;
          }
          const std::uint32_t bytes = e & 0xFFFFFF;
          std::memcpy(out + w, &bytes, 4);
          w += e >> 24;
        }
        i += 2;
        if (i == size || in[i] < 0x80) break;
      }
      if (other) break;
    }
    if (i == size) break;
    // Near the ends, or a character the pair tables do not hold.
    const unsigned b = in[i];
    if (b < 0x80) {
      const std::size_t need = kUtf16 ? 2 : 1;
      if (room - w < need) break;
      if constexpr (kUtf16)
        Store16LE(out + w, static_cast<std::uint16_t>(b));
      else
        out[w] = static_cast<std::uint8_t>(b);
      w += need;
      ++i;
      continue;
    }
    std::size_t wrote = 0;
    const std::size_t took = DecodeOther<kRoles, kForm, kUtf16>(d, in + i, size - i, out + w, room - w, &wrote);
    if (took == 0) break;
    i += took;
    w += wrote;
  }
  return {i, w};
}

}  // namespace qz_previous_fast
