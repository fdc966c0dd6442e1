// Byte-shuffle controls (for the SSSE3 shuffle, PSHUFB) that the decoding
// loops index by an 8-bit mask of the character starts or lead bytes of
// eight source bytes, so that a whole group of them is placed with one
// shuffle rather than a branch per character.
#pragma once

#include <array>
#include <cstdint>

namespace qz {

// [mask]: takes the bytes of the low 8 whose bit is set in mask, in order,
// to 16-bit units side by side (the high byte of each 0); the units after
// them are 0.
struct WidenKeptBytes {
  alignas(16) std::uint8_t control[256][16];
  constexpr WidenKeptBytes() : control() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned k = 0;
      for (unsigned j = 0; j < 8; ++j)
        if ((mask >> j & 1) != 0) {
          control[mask][2 * k] = static_cast<std::uint8_t>(j);
          control[mask][2 * k + 1] = 0x80;
          ++k;
        }
      for (; k < 8; ++k) control[mask][2 * k] = control[mask][2 * k + 1] = 0x80;
    }
  }
};
inline constexpr WidenKeptBytes kWidenKeptBytes {};

// [mask]: spreads the low 8 bytes so that one byte is left free behind
// every byte whose bit is set in mask (a lead byte, whose character takes
// three bytes in UTF-8 for its two): byte j goes to j plus the number of
// set bits below j. The free bytes, and those past the 8 + popcount(mask)
// placed, are 0.
struct SpreadAfterLeads {
  alignas(16) std::uint8_t control[256][16];
  constexpr SpreadAfterLeads() : control() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      for (unsigned k = 0; k < 16; ++k) control[mask][k] = 0x80;
      unsigned at = 0;
      for (unsigned j = 0; j < 8; ++j) {
        control[mask][at++] = static_cast<std::uint8_t>(j);
        if ((mask >> j & 1) != 0) ++at;
      }
    }
  }
};
inline constexpr SpreadAfterLeads kSpreadAfterLeads {};

// Controls that move the last bytes of a load into place, for a source of
// n bytes read with two loads that overlap (never past its end): from
// bytes + 32 - n (16 bytes) for 16 <= n <= 32, the load of its last 16
// bytes becomes bytes 16..n-1 followed by zeros; from bytes + 48 - n (8
// bytes, in the second half) for 8 <= n <= 16, the load of its last 8
// bytes becomes bytes 8..n-1 followed by zeros.
struct SlideControls {
  alignas(16) std::uint8_t bytes[56];
  constexpr SlideControls() : bytes() {
    for (int j = 0; j < 32; ++j) bytes[j] = static_cast<std::uint8_t>(j < 16 ? j : 0x80);
    for (int j = 0; j < 24; ++j) bytes[32 + j] = static_cast<std::uint8_t>(j < 8 ? j : 0x80);
  }
};
inline constexpr SlideControls kSlide {};

}  // namespace qz
