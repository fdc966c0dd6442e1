// UTF-8 to UTF-16 units 32 bytes a turn with AVX2 (chosen at run time,
// core/cpu_vectors.h), for the straight paths from UTF-8 into the
// double-byte and 7-bit codings: the sequences of one, two and three
// bytes that utf.h reads, decoded a window at a time with the character
// starts found from lead and continuation bytes, so that text switching
// between ASCII and CJK costs no mispredicted branch.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/cpu_vectors.h"

#ifdef QZ_X86

namespace qz::convert {

// Shuffles that keep the 16-bit lanes of eight whose bits are set in m,
// in order, the rest of the vector zero.
struct LaneShuffles {
  alignas(16) unsigned char order[256][16];
};
constexpr LaneShuffles MakeLaneShuffles() {
  LaneShuffles s{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned at = 0;
    for (unsigned k = 0; k < 8; ++k) {
      if ((m >> k & 1) == 0) continue;
      s.order[m][at++] = static_cast<unsigned char>(2 * k);
      s.order[m][at++] = static_cast<unsigned char>(2 * k + 1);
    }
    while (at < 16) s.order[m][at++] = 0x80;
  }
  return s;
}
inline constexpr LaneShuffles kKeepLanes = MakeLaneShuffles();

// Copies bytes below 0x80 from in to out 32 at a time while all 32 are
// such and fit in room; returns how many.
QZ_TARGET_AVX2 inline std::size_t CopyAsciiAvx2(const std::uint8_t *in, std::size_t size, std::uint8_t *out,
                                                std::size_t room) {
  std::size_t k = 0;
  while (size - k >= 32 && room - k >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + k));
    if (_mm256_movemask_epi8(v) != 0) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), v);
    k += 32;
  }
  return k;
}

struct Utf8Units {
  std::size_t read, written;
};

// The bytes 0x80..0xBF of x, as 0xFF.
QZ_AVX2_HELPER inline __m256i ContinuationBytes(__m256i x) { return _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), x); }

// The top bits of the 32 bytes of x.
template <typename Mask>
QZ_AVX2_HELPER inline Mask ByteBits(__m256i x) {
  return static_cast<Mask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(x)));
}

// The units of the characters that start in one window of kWindow (16 or
// 32) bytes at p, whose bytes p[0 .. kWindow + 2) may be read: when the
// window holds only well-formed sequences of one to three bytes, none a
// surrogate (the last may end in the next window, whose first bytes are
// then known continuation bytes), stored at units (eight at a time: up to
// eight past the count may be written) and their count returned, with
// `carried` then the continuation bytes the last character has past the
// window; -1 with nothing changed when the window holds anything else.
template <unsigned kWindow>
QZ_TARGET_AVX2 inline int Utf8WindowToUnits(const std::uint8_t *p, const __m256i &first32, std::uint32_t &carried,
                                            std::uint16_t *units) {
  using Mask = std::conditional_t<kWindow == 32, std::uint64_t, std::uint32_t>;
  constexpr Mask kWindowBits = kWindow == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  __m256i b0, b1, b2;
  if constexpr (kWindow == 32) {
    b0 = first32;
    b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 1));
    b2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 2));
  } else {
    b0 = _mm256_zextsi128_si256(_mm256_castsi256_si128(first32));
    b1 = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1)));
    b2 = _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2)));
  }
  // As signed bytes: continuation 0x80..0xBF below -64, leads C2..DF
  // -62..-33, E0..EF -32..-17.
  const __m256i cont = ContinuationBytes(b0);
  const __m256i lead2 = _mm256_and_si256(_mm256_cmpgt_epi8(b0, _mm256_set1_epi8(-63)),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), b0));
  const __m256i lead3 = _mm256_and_si256(_mm256_cmpgt_epi8(b0, _mm256_set1_epi8(-33)),
                                         _mm256_cmpgt_epi8(_mm256_set1_epi8(-16), b0));
  // E0 needs a second byte from A0 (shorter forms are overlong), ED one
  // below A0 (the rest are surrogates).
  const __m256i e0 = _mm256_and_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8(static_cast<char>(0xE0))),
                                      _mm256_cmpgt_epi8(_mm256_set1_epi8(-96), b1));
  const __m256i ed = _mm256_and_si256(_mm256_cmpeq_epi8(b0, _mm256_set1_epi8(static_cast<char>(0xED))),
                                      _mm256_cmpgt_epi8(b1, _mm256_set1_epi8(-97)));
  const Mask high = ByteBits<Mask>(b0) & kWindowBits, c = ByteBits<Mask>(cont) & kWindowBits;
  const Mask l2 = ByteBits<Mask>(lead2) & kWindowBits, l3 = ByteBits<Mask>(lead3) & kWindowBits;
  const Mask other = high & ~(c | l2 | l3);
  const Mask misformed = ByteBits<Mask>(_mm256_or_si256(e0, ed)) & kWindowBits;
  // The continuation bytes the leads ask for, and those there are, to the
  // end of the last character (the two bytes past the window seen through
  // b2).
  const Mask wanted = carried | l2 << 1 | l3 << 1 | l3 << 2;
  const Mask past = ByteBits<Mask>(ContinuationBytes(b2)) >> (kWindow - 2) & 3;
  const Mask seen = c | past << kWindow;
  if ((other | misformed) != 0 || (seen & (wanted | kWindowBits)) != wanted) return -1;
  const Mask starts = ~c & kWindowBits;
  int n = 0;
  for (unsigned half = 0; half < kWindow / 16; ++half) {
    const __m128i h0 = half == 0 ? _mm256_castsi256_si128(b0) : _mm256_extracti128_si256(b0, 1);
    const __m128i h1 = half == 0 ? _mm256_castsi256_si128(b1) : _mm256_extracti128_si256(b1, 1);
    const __m128i h2 = half == 0 ? _mm256_castsi256_si128(b2) : _mm256_extracti128_si256(b2, 1);
    const __m128i m2 = half == 0 ? _mm256_castsi256_si128(lead2) : _mm256_extracti128_si256(lead2, 1);
    const __m128i m3 = half == 0 ? _mm256_castsi256_si128(lead3) : _mm256_extracti128_si256(lead3, 1);
    const __m256i w0 = _mm256_cvtepu8_epi16(h0), w1 = _mm256_cvtepu8_epi16(h1), w2 = _mm256_cvtepu8_epi16(h2);
    const __m256i t1 = _mm256_and_si256(w1, _mm256_set1_epi16(0x3F));
    const __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(w0, _mm256_set1_epi16(0x1F)), 6), t1);
    const __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(w0, 12), _mm256_slli_epi16(t1, 6)),
                                          _mm256_and_si256(w2, _mm256_set1_epi16(0x3F)));
    __m256i u = _mm256_blendv_epi8(w0, two, _mm256_cvtepi8_epi16(m2));
    u = _mm256_blendv_epi8(u, three, _mm256_cvtepi8_epi16(m3));
    const auto s = static_cast<unsigned>(starts >> (16 * half)) & 0xFFFF;
    const __m128i first = _mm_shuffle_epi8(
        _mm256_castsi256_si128(u), _mm_load_si128(reinterpret_cast<const __m128i *>(kKeepLanes.order[s & 0xFF])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(units + n), first);
    n += std::popcount(s & 0xFF);
    const __m128i second = _mm_shuffle_epi8(
        _mm256_extracti128_si256(u, 1), _mm_load_si128(reinterpret_cast<const __m128i *>(kKeepLanes.order[s >> 8])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(units + n), second);
    n += std::popcount(s >> 8);
  }
  carried = static_cast<std::uint32_t>(wanted >> kWindow);
  return n;
}

// Decodes in[i..size) into units[0..capacity) while 32 bytes are left and
// 16 units of room, a window of 32 bytes a turn (16 near the ends, and
// where a window of 32 holds anything else, so that what its first half
// holds is still taken): every character that starts in the window (see
// Utf8WindowToUnits); stops at the first character of a window with
// anything else (a four-byte sequence, a bad or cut one) for the caller's
// steps, and before 32 bytes of ASCII. The windows are a fixed 32 or 16
// bytes apart whatever they hold, so that the next one's loads never wait
// for this one's. Units past the count may be written, up to 16 past it.
QZ_TARGET_AVX2 inline Utf8Units Utf8ToUnitsAvx2(const std::uint8_t *in, std::size_t size, std::size_t i,
                                                std::uint16_t *units, std::size_t capacity) {
  std::size_t n = 0;
  std::uint32_t carried = 0;  // continuation bytes the last window's last character has here
  while (size - i >= 32 && capacity - n >= 16) {
    const std::uint8_t *p = in + i;
    const __m256i first32 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    // A run of 32 bytes or more of ASCII ends the units here: the caller
    // copies it straight.
    if (_mm256_movemask_epi8(first32) == 0) break;
    if (size - i >= 34 && capacity - n >= 32) {
      const int got = Utf8WindowToUnits<32>(p, first32, carried, units + n);
      if (got >= 0) {
        n += static_cast<unsigned>(got);
        i += 32;
        continue;
      }
    }
    const int got = Utf8WindowToUnits<16>(p, first32, carried, units + n);
    if (got < 0) break;
    n += static_cast<unsigned>(got);
    i += 16;
  }
  // The last character taken may end past the window it started in.
  return {i + static_cast<unsigned>(std::popcount(carried)), n};
}

}  // namespace qz::convert

#endif
