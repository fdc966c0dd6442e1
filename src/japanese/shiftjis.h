// The Shift-JIS <-> EUC string conversions in pieces: the byte tables made
// from the arithmetic of core/codespace.h, shared by the byte loops
// (shiftjis.cpp), the vector kernels (shiftjis_sse2.cpp, shiftjis_avx2.cpp)
// and the half-width kana widening (halfkana.cpp); and the kernels' entry
// points.
//
// A kernel converts 64-byte blocks from p while more than 64 bytes are left
// before end (so that a pair begun in a block's last byte ends before the
// end position, and the byte after each block can be read) and returns the
// position, at the start of a unit, where the byte loop goes on.
#pragma once

#include <array>
#include <cstdint>

#include "core/codespace.h"

// On x86 (64- and 32-bit) the string loops have 16-byte (SSE2) and 32-byte
// (AVX2) forms, built for those instruction sets whatever the compiler's
// baseline and used when the CPU is found to have them at run time.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define QZ_JA_X86 1
#define QZ_SSE2 __attribute__((target("sse2")))
#define QZ_AVX2 __attribute__((target("avx2")))
// The vector loops' entry points align the stack for their spills
// themselves: 32-bit Windows callers guarantee only 4 bytes.
#if defined(__i386__)
#define QZ_VECTOR_ENTRY __attribute__((force_align_arg_pointer))
#else
#define QZ_VECTOR_ENTRY
#endif
#endif

namespace qz {

// SjisToEuc and EucToSjis over byte values, as tables built from them, for
// the string loops.
struct SjisTables {
  std::array<std::uint8_t, 256> trail{};      // EUC trail of a Shift-JIS trail byte
  std::array<std::uint8_t, 256> odd_row{};    // 1 when that trail lies in the odd row
  std::array<std::uint8_t, 512> lead{};       // [odd_row * 256 + lead]: EUC lead
};
constexpr SjisTables MakeSjisTables() {
  SjisTables t;
  for (int b = 0; b < 256; ++b) {
    int l = 0x81, tr = b;
    SjisToEuc(l, tr);
    t.trail[b] = static_cast<std::uint8_t>(tr);
    t.odd_row[b] = b >= 0x40 && b <= 0x9E ? 1 : 0;
  }
  for (int odd = 0; odd < 2; ++odd)
    for (int b = 0; b < 256; ++b) {
      int l = b, tr = odd ? 0x40 : 0x9F;
      SjisToEuc(l, tr);
      t.lead[odd * 256 + b] = static_cast<std::uint8_t>(l);
    }
  return t;
}
inline constexpr SjisTables kSjis = MakeSjisTables();

struct EucTables {
  std::array<std::uint8_t, 256> lead{};   // Shift-JIS lead of an EUC lead byte
  std::array<std::uint8_t, 512> trail{};  // [(lead & 1) * 256 + trail]: Shift-JIS trail
};
constexpr EucTables MakeEucTables() {
  EucTables t;
  for (int b = 0; b < 256; ++b) {
    int l = b, tr = 0xA1;
    EucToSjis(l, tr);
    t.lead[b] = static_cast<std::uint8_t>(l);
  }
  for (int odd = 0; odd < 2; ++odd)
    for (int b = 0; b < 256; ++b) {
      int l = odd ? 0x21 : 0x22, tr = b;
      EucToSjis(l, tr);
      t.trail[odd * 256 + b] = static_cast<std::uint8_t>(tr);
    }
  return t;
}
inline constexpr EucTables kEuc = MakeEucTables();

// A unit whose first byte is the last byte of [.., end) takes the byte at
// end as its partner, except the caller's terminating zero: that one is
// never consumed, so the text keeps its terminator.
inline bool LoneBeforeZero(const unsigned char *p, const unsigned char *end) {
  return p + 1 == end && *end == 0;
}

// Converts the pair at p in place (Shift-JIS to EUC).
inline void PairSjisToEuc(unsigned char *p) {
  int l = p[0], t = p[1];
  SjisToEuc(l, t);
  p[0] = static_cast<unsigned char>(l);
  p[1] = static_cast<unsigned char>(t);
}

// Which bytes of a block of up to 64 begin a two-byte unit, as a bit mask,
// given the mask of the bytes that begin one when they stand at the start of
// a unit (`firsts`: EUC 0xA1 and above; Shift-JIS 0x81..0x9F, 0xE0..0xFF)
// and whether the block's first byte is the second byte of a unit begun
// before the block (`carry`, 0 or 1). The byte after one outside `firsts`
// always begins a unit (that byte was a single byte or the second of a
// pair), and so does the block's first byte unless it is carried, so in
// each run of `firsts` bytes the pairs begin at its first byte and at every
// second byte after it. Adding the runs' first bits at even positions
// clears exactly the runs that begin there.
inline constexpr std::uint64_t PAIR_EVEN_BITS = 0x5555555555555555ull;
constexpr std::uint64_t PairStarts(std::uint64_t firsts, std::uint64_t carry) {
  const std::uint64_t h = firsts & ~carry;
  const std::uint64_t run_heads = h & ~(h << 1);
  const std::uint64_t odd_runs = (h + (run_heads & PAIR_EVEN_BITS)) & h;
  return ((h ^ odd_runs) & PAIR_EVEN_BITS) | (odd_runs & ~PAIR_EVEN_BITS);
}
static_assert(PairStarts(0b0111, 0) == 0b0101);        // a run from the block's start
static_assert(PairStarts(0b1110, 0) == 0b1010);        // a run from an odd position
static_assert(PairStarts(0b0111, 1) == 0b0010);        // the first byte carried
static_assert(PairStarts(0b1011011, 0) == 0b1001001);  // runs of two, two and one
static_assert(PairStarts(~0ull, 0) == PAIR_EVEN_BITS);

#if defined(QZ_JA_X86)
// EUC -> Shift-JIS on vectors of bytes, for a block whose pair starts are
// known (PairStarts). With lead the mask of the pair starts and before
// the byte preceding each byte where that one is a pair start (zero
// elsewhere), so that before is nonzero, and at least 0xA1, exactly at the
// second bytes of pairs:
//   first byte b (0xA1..0xFF): (b + 1) / 2 + 0x30, or + 0x70 from 0xDF on,
//     which is EucToSjis's (j1 + 1) / 2 + 0x70, or + 0xB0 above row 0x5E;
//   second byte, j2 = b & 0x7F: t + 1 = j2 + 0x20 after an odd first byte,
//     j2 + 0x7F after an even one; t + 1 stays when it lies in 0x80..0x9E
//     (the sum 0x7F..0x9D takes one more) and loses the one otherwise;
//   every other byte is kept.
QZ_SSE2 QZ_VECTOR_ENTRY unsigned char *EucToSjisBlocksSse2(unsigned char *p, const unsigned char *end);
QZ_AVX2 QZ_VECTOR_ENTRY unsigned char *EucToSjisBlocksAvx2(unsigned char *p, const unsigned char *end);

// Shift-JIS -> EUC on 32-byte vectors (shiftjis_avx2.cpp describes the
// steps); there is no 16-byte form.
QZ_AVX2 QZ_VECTOR_ENTRY unsigned char *SjisToEucBlocksAvx2(unsigned char *p, const unsigned char *end);
#endif

}  // namespace qz
