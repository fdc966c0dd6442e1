// UTF-8 to UTF-16 units sixteen bytes a turn with AVX2 (chosen at run
// time, core/cpu_vectors.h), for the straight paths from UTF-8 into the
// double-byte codings: the sequences of one, two and three bytes that
// utf.h reads, decoded a window at a time with the character starts found
// from lead and continuation bytes, so that text switching between ASCII
// and CJK costs no mispredicted branch.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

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

// Decodes in[i..size) into units[0..capacity) sixteen bytes a turn while
// 32 bytes are left and 16 units of room: every character that starts in
// the window, when the window holds only well-formed sequences of one to
// three bytes, none a surrogate (the last may end in the next window,
// whose first bytes are then known continuation bytes); stops at the first
// character of a window with anything else (a four-byte sequence, a bad
// or cut one) for the caller's steps, and before 32 bytes of ASCII. The
// windows are 16 bytes apart whatever they hold, so that the next one's
// loads never wait for this one's. Units past the count may be written,
// up to 16 past it.
QZ_TARGET_AVX2 inline Utf8Units Utf8ToUnitsAvx2(const std::uint8_t *in, std::size_t size, std::size_t i,
                                                std::uint16_t *units, std::size_t capacity) {
  std::size_t n = 0;
  std::uint32_t carried = 0;  // continuation bytes the last window's last character has here
  while (size - i >= 32 && capacity - n >= 16) {
    const std::uint8_t *p = in + i;
    // A run of 32 bytes or more of ASCII ends the units here: the caller
    // copies it straight.
    if (_mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))) == 0) break;
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(b0));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
    const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2));
    // As signed bytes: continuation 0x80..0xBF below -64, leads C2..DF
    // -62..-33, E0..EF -32..-17.
    const __m128i cont = _mm_cmplt_epi8(b0, _mm_set1_epi8(-64));
    const __m128i lead2 = _mm_and_si128(_mm_cmpgt_epi8(b0, _mm_set1_epi8(-63)), _mm_cmplt_epi8(b0, _mm_set1_epi8(-32)));
    const __m128i lead3 = _mm_and_si128(_mm_cmpgt_epi8(b0, _mm_set1_epi8(-33)), _mm_cmplt_epi8(b0, _mm_set1_epi8(-16)));
    // E0 needs a second byte from A0 (shorter forms are overlong), ED one
    // below A0 (the rest are surrogates).
    const __m128i e0 = _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8(static_cast<char>(0xE0))),
                                     _mm_cmplt_epi8(b1, _mm_set1_epi8(-96)));
    const __m128i ed = _mm_and_si128(_mm_cmpeq_epi8(b0, _mm_set1_epi8(static_cast<char>(0xED))),
                                     _mm_cmpgt_epi8(b1, _mm_set1_epi8(-97)));
    const auto c = static_cast<std::uint32_t>(_mm_movemask_epi8(cont));
    const auto l2 = static_cast<std::uint32_t>(_mm_movemask_epi8(lead2));
    const auto l3 = static_cast<std::uint32_t>(_mm_movemask_epi8(lead3));
    const std::uint32_t other = ~(~high | c | l2 | l3) & 0xFFFF;
    const auto misformed = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(e0, ed)));
    // The continuation bytes the leads ask for, and those there are, to
    // the end of the last character (bytes 16 and 17 seen through b2).
    const std::uint32_t wanted = carried | l2 << 1 | l3 << 1 | l3 << 2;
    const std::uint32_t seen =
        c | (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(b2, _mm_set1_epi8(-64)))) >> 14) << 16;
    if ((other | misformed) != 0 || (seen & (wanted | 0xFFFF)) != wanted) break;
    const __m256i w0 = _mm256_cvtepu8_epi16(b0), w1 = _mm256_cvtepu8_epi16(b1), w2 = _mm256_cvtepu8_epi16(b2);
    const __m256i t1 = _mm256_and_si256(w1, _mm256_set1_epi16(0x3F));
    const __m256i two = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(w0, _mm256_set1_epi16(0x1F)), 6), t1);
    const __m256i three = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(w0, 12), _mm256_slli_epi16(t1, 6)),
                                          _mm256_and_si256(w2, _mm256_set1_epi16(0x3F)));
    __m256i u = _mm256_blendv_epi8(w0, two, _mm256_cvtepi8_epi16(lead2));
    u = _mm256_blendv_epi8(u, three, _mm256_cvtepi8_epi16(lead3));
    const unsigned starts = ~c & 0xFFFF;
    const __m128i first = _mm_shuffle_epi8(
        _mm256_castsi256_si128(u), _mm_load_si128(reinterpret_cast<const __m128i *>(kKeepLanes.order[starts & 0xFF])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(units + n), first);
    n += static_cast<unsigned>(std::popcount(starts & 0xFF));
    const __m128i second = _mm_shuffle_epi8(
        _mm256_extracti128_si256(u, 1), _mm_load_si128(reinterpret_cast<const __m128i *>(kKeepLanes.order[starts >> 8])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(units + n), second);
    n += static_cast<unsigned>(std::popcount(starts >> 8));
    carried = wanted >> 16;
    i += 16;
  }
  // The last character taken may end past the window it started in.
  return {i + static_cast<unsigned>(std::popcount(carried)), n};
}

}  // namespace qz::convert

#endif
