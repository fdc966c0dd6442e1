// The steps the 7-bit decoders (HZ, ISO-2022) spend their time in: plain
// bytes copied (or widened to UTF-16LE units) up to the next byte that may
// begin a shift, and a double-byte run written in EUC form (bit 7 set on
// both bytes of each pair) up to the first pair that holds such a byte.
// The decoders keep their shift states only where these steps stop.
//
// Each step comes as a byte loop and, on x86, as 16-byte (SSE2) and 32-byte
// (AVX2) vector loops, built for those instruction sets whatever the
// compiler's baseline (the 32-bit DLL's has neither) and chosen at run time
// (FastestRunLoop). A decoder is written once as a template over the steps
// (ByteRuns, Sse2Runs, Avx2Runs) and instantiated for each (FastestRuns
// below picks the copy at run time).
//
// A step over s[0 .. n) reads only those bytes and writes only d[0 .. k),
// k the bytes it took: a vector that ends within the run stores the bytes
// after it back as they were in d. With d at or before s, decoding in place
// is safe: a byte is read before anything is written over it. Callers whose
// output is not their input may ask the plain steps for whole vectors
// (kWhole): they then write anywhere in d[0 .. n) (PlainWide: d[0 .. 2n)),
// which saves reading d back.
//
// PairSpan only measures: the whole pairs from s up to the first pair its
// stops end (the pair tables' callers look the pairs up themselves).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/cpu_vectors.h"

namespace qz {

enum class RunLoop { kBytes, kSse2, kAvx2 };

// The fastest of the loops this build and CPU have.
inline RunLoop FastestRunLoop() {
#ifdef QZ_X86
  const int level = CpuVectorLevel();
  return level >= 2 ? RunLoop::kAvx2 : level == 1 ? RunLoop::kSse2 : RunLoop::kBytes;
#else
  return RunLoop::kBytes;
#endif
}

// Whether this build and CPU have the loop.
inline bool HasRunLoop(RunLoop loop) {
#ifdef QZ_X86
  return loop == RunLoop::kBytes || CpuVectorLevel() >= (loop == RunLoop::kSse2 ? 1 : 2);
#else
  return loop == RunLoop::kBytes;
#endif
}

// The bytes that end a run: kA, kB and, with kHigh, every byte from 0x80.
template <unsigned char kA, unsigned char kB, bool kHigh>
struct RunStops {
  static constexpr bool Is(unsigned c) { return c == kA || c == kB || (kHigh && c >= 0x80); }
#ifdef QZ_X86
  QZ_SSE2_HELPER static unsigned Mask(__m128i v) {
    __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kA)));
    if constexpr (kB != kA) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(kB))));
    if constexpr (kHigh) m = _mm_or_si128(m, v);
    return static_cast<unsigned>(_mm_movemask_epi8(m));
  }
  QZ_AVX2_HELPER static std::uint32_t Mask(__m256i v) {
    __m256i m = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kA)));
    if constexpr (kB != kA) m = _mm256_or_si256(m, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(kB))));
    if constexpr (kHigh) m = _mm256_or_si256(m, v);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
  }
#endif
};

// Bit patterns of the first byte of each pair in a vector's mask.
inline constexpr std::uint32_t kPairLeads = 0x55555555u;

// The stops of a run of pairs of a 94-set: a byte outside 0x21..0x7E, or a
// lead that LeadStops ends the run with (a shift byte, rows the set lacks).
// A mask is of a vector that begins with a lead.
template <class LeadStops>
struct PairStops {
  static constexpr bool In94(unsigned c) { return c - 0x21 <= 0x7E - 0x21; }
  static constexpr bool Is(unsigned lead, unsigned trail) {
    return !In94(lead) || !In94(trail) || LeadStops::Is(lead);
  }
#ifdef QZ_X86
  QZ_SSE2_HELPER static unsigned Mask(__m128i v) {
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(0x21), v), _mm_cmpgt_epi8(v, _mm_set1_epi8(0x7E)));
    return static_cast<unsigned>(_mm_movemask_epi8(outside)) | (LeadStops::Mask(v) & (kPairLeads & 0xFFFFu));
  }
  QZ_AVX2_HELPER static std::uint32_t Mask(__m256i v) {
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(0x21), v), _mm256_cmpgt_epi8(v, _mm256_set1_epi8(0x7E)));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(outside)) | (LeadStops::Mask(v) & kPairLeads);
  }
#endif
};

// The byte loops; the vector loops end with them.
struct ByteRuns {
  // Copies s[0 .. n) to d up to the first stop byte; returns the bytes copied.
  template <class Stops, bool kWhole = false>
  static std::size_t Plain(const unsigned char *s, unsigned char *d, std::size_t n) {
    std::size_t i = 0;
    while (i < n && !Stops::Is(s[i])) {
      d[i] = s[i];
      ++i;
    }
    return i;
  }
  // Plain, each byte written as a UTF-16LE unit (d holds 2n bytes).
  template <class Stops, bool kWhole = false>
  static std::size_t PlainWide(const unsigned char *s, unsigned char *d, std::size_t n) {
    std::size_t i = 0;
    while (i < n && !Stops::Is(s[i])) {
      d[2 * i] = s[i];
      d[2 * i + 1] = 0;
      ++i;
    }
    return i;
  }
  // Writes the pairs of s[0 .. n) with bit 7 set up to the first pair with
  // a stop byte as its first byte (kLeadsOnly) or as either; returns the
  // bytes written (whole pairs).
  template <class Stops, bool kLeadsOnly>
  static std::size_t Pairs(const unsigned char *s, unsigned char *d, std::size_t n) {
    std::size_t i = 0;
    while (n - i >= 2) {
      const unsigned char a = s[i], b = s[i + 1];
      if (Stops::Is(a) || (!kLeadsOnly && Stops::Is(b))) break;
      d[i] = static_cast<unsigned char>(a | 0x80);
      d[i + 1] = static_cast<unsigned char>(b | 0x80);
      i += 2;
    }
    return i;
  }
  // The bytes of the whole pairs of s[0 .. n) before the first pair that
  // PairStops ends the run with.
  template <class PairStops>
  static std::size_t PairSpan(const unsigned char *s, std::size_t n) {
    std::size_t i = 0;
    while (n - i >= 2 && !PairStops::Is(s[i], s[i + 1])) i += 2;
    return i;
  }
};

#ifdef QZ_X86

// 32 bytes 0xFF, then 32 bytes 0: from kFirstBytes + 32 - k, a mask of the
// first k bytes of a vector.
alignas(64) inline constexpr unsigned char kFirstBytes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Sse2Runs {
  // Stores the first k bytes of v at d, the others as they were.
  QZ_SSE2_HELPER static void StoreFirst(unsigned char *d, __m128i v, unsigned k) {
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstBytes + 32 - k));
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                     _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, old)));
  }
  template <class Stops, bool kWhole = false>
  QZ_SSE2_HELPER static std::size_t Plain(const unsigned char *s, unsigned char *d, std::size_t n) {
    std::size_t i = 0;
    while (n - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
      const unsigned stops = Stops::Mask(v);
      if (stops == 0 || kWhole) _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), v);
      if (stops == 0) {
        i += 16;
        continue;
      }
      const auto k = static_cast<unsigned>(std::countr_zero(stops));
      if (!kWhole) StoreFirst(d + i, v, k);
      return i + k;
    }
    return i + ByteRuns::Plain<Stops>(s + i, d + i, n - i);
  }
  template <class Stops, bool kWhole = false>
  QZ_SSE2_HELPER static std::size_t PlainWide(const unsigned char *s, unsigned char *d, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    while (n - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
      const unsigned stops = Stops::Mask(v);
      const __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
      if (stops == 0 || kWhole) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * i + 16), high);
      }
      if (stops == 0) {
        i += 16;
        continue;
      }
      const auto k = static_cast<unsigned>(std::countr_zero(stops));
      if (!kWhole) {
        StoreFirst(d + 2 * i, low, k >= 8 ? 16 : 2 * k);
        if (k > 8) StoreFirst(d + 2 * i + 16, high, 2 * k - 16);
      }
      return i + k;
    }
    return i + ByteRuns::PlainWide<Stops>(s + i, d + 2 * i, n - i);
  }
  template <class PairStops>
  QZ_SSE2_HELPER static std::size_t PairSpan(const unsigned char *s, std::size_t n) {
    std::size_t i = 0;
    while (n - i >= 16) {
      const unsigned stops = PairStops::Mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
      if (stops != 0) return i + (static_cast<unsigned>(std::countr_zero(stops)) & ~1u);
      i += 16;
    }
    return i + ByteRuns::PairSpan<PairStops>(s + i, n - i);
  }
  template <class Stops, bool kLeadsOnly>
  QZ_SSE2_HELPER static std::size_t Pairs(const unsigned char *s, unsigned char *d, std::size_t n) {
    const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
    std::size_t i = 0;
    while (n - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
      unsigned stops = Stops::Mask(v);
      if constexpr (kLeadsOnly) stops &= kPairLeads;
      if (stops == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_or_si128(v, high));
        i += 16;
        continue;
      }
      const auto k = static_cast<unsigned>(std::countr_zero(stops)) & ~1u;
      StoreFirst(d + i, _mm_or_si128(v, high), k);
      return i + k;
    }
    return i + ByteRuns::Pairs<Stops, kLeadsOnly>(s + i, d + i, n - i);
  }
};

struct Avx2Runs {
  QZ_AVX2_HELPER static void StoreFirst(unsigned char *d, __m256i v, unsigned k) {
    const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kFirstBytes + 32 - k));
    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_blendv_epi8(old, v, keep));
  }
  template <class Stops, bool kWhole = false>
  QZ_AVX2_HELPER static std::size_t Plain(const unsigned char *s, unsigned char *d, std::size_t n) {
    std::size_t i = 0;
    while (n - i >= 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
      const std::uint32_t stops = Stops::Mask(v);
      if (stops == 0 || kWhole) _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), v);
      if (stops == 0) {
        i += 32;
        continue;
      }
      const auto k = static_cast<unsigned>(std::countr_zero(stops));
      if (!kWhole) StoreFirst(d + i, v, k);
      return i + k;
    }
    return i + Sse2Runs::Plain<Stops, kWhole>(s + i, d + i, n - i);
  }
  // Sixteen bytes a step, widened into one 32-byte store; with kWhole 32
  // bytes a step where they are left, so that fewer runs take a second.
  template <class Stops, bool kWhole = false>
  QZ_AVX2_HELPER static std::size_t PlainWide(const unsigned char *s, unsigned char *d, std::size_t n) {
    std::size_t i = 0;
    if constexpr (kWhole) {
      while (n - i >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const std::uint32_t stops = Stops::Mask(v);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 2 * i), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 2 * i + 32),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
        if (stops != 0) return i + static_cast<unsigned>(std::countr_zero(stops));
        i += 32;
      }
    }
    while (n - i >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
      const unsigned stops = Stops::Mask(v);
      const __m256i wide = _mm256_cvtepu8_epi16(v);
      if (stops == 0 || kWhole) _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 2 * i), wide);
      if (stops == 0) {
        i += 16;
        continue;
      }
      const auto k = static_cast<unsigned>(std::countr_zero(stops));
      if (!kWhole) StoreFirst(d + 2 * i, wide, 2 * k);
      return i + k;
    }
    return i + ByteRuns::PlainWide<Stops>(s + i, d + 2 * i, n - i);
  }
  template <class PairStops>
  QZ_AVX2_HELPER static std::size_t PairSpan(const unsigned char *s, std::size_t n) {
    std::size_t i = 0;
    while (n - i >= 32) {
      const std::uint32_t stops = PairStops::Mask(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i)));
      if (stops != 0) return i + (static_cast<unsigned>(std::countr_zero(stops)) & ~1u);
      i += 32;
    }
    return i + Sse2Runs::PairSpan<PairStops>(s + i, n - i);
  }
  template <class Stops, bool kLeadsOnly>
  QZ_AVX2_HELPER static std::size_t Pairs(const unsigned char *s, unsigned char *d, std::size_t n) {
    const __m256i high = _mm256_set1_epi8(static_cast<char>(0x80));
    std::size_t i = 0;
    while (n - i >= 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
      std::uint32_t stops = Stops::Mask(v);
      if constexpr (kLeadsOnly) stops &= kPairLeads;
      if (stops == 0) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_or_si256(v, high));
        i += 32;
        continue;
      }
      const auto k = static_cast<unsigned>(std::countr_zero(stops)) & ~1u;
      StoreFirst(d + i, _mm256_or_si256(v, high), k);
      return i + k;
    }
    return i + Sse2Runs::Pairs<Stops, kLeadsOnly>(s + i, d + i, n - i);
  }
};

#endif  // QZ_X86

// A walk written once over the steps, Walk::Run<Runs>(args...), run with
// the fastest loops this build and CPU have: each vector copy is built for
// its instruction set with the walk and its steps inlined into it, so the
// call costs one branch. Run<...> takes the walk's arguments by value and
// converts to a function pointer of the walk's signature.
template <class Walk>
struct FastestRuns {
#ifdef QZ_X86
  template <class... Args>
  QZ_TARGET_SSE2 __attribute__((flatten)) static auto Sse2(Args... args) {
    return Walk::template Run<Sse2Runs>(args...);
  }
  template <class... Args>
  QZ_TARGET_AVX2 __attribute__((flatten)) static auto Avx2(Args... args) {
    return Walk::template Run<Avx2Runs>(args...);
  }
#endif
  template <class... Args>
  static auto Run(Args... args) {
#ifdef QZ_X86
    switch (FastestRunLoop()) {
      case RunLoop::kAvx2: return Avx2<Args...>(args...);
      case RunLoop::kSse2: return Sse2<Args...>(args...);
      case RunLoop::kBytes: break;
    }
#endif
    return Walk::template Run<ByteRuns>(args...);
  }
};

}  // namespace qz
