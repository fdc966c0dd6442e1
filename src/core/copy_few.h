// Copies of a few bytes whose count varies from call to call: two stores
// that overlap, of the widest size the count takes, so that there is one
// branch for the class of the count and none for each byte.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/cpu_vectors.h"

#ifdef QZ_X86

namespace qz {

// Copies count bytes, 4 to 64, from from to to.
QZ_AVX2_HELPER inline void CopyFew(unsigned char *to, const unsigned char *from, unsigned count) {
  if (count >= 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + count - 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + count - 32)));
  } else if (count >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + count - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + count - 16)));
  } else if (count >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + count - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + count - 8, &b, 8);
  } else {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + count - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + count - 4, &b, 4);
  }
}

}  // namespace qz

#endif
