// Which vector loops this CPU can run, found once at run time: the x86
// loops are built for SSE2 and AVX2 whatever the compiler's baseline (the
// 32-bit DLL's is below SSE2) and chosen by this.
#pragma once

// QZ_X86: the x86 vector loops are built. QZ_TARGET_SSE2 (QZ_TARGET_AVX2,
// QZ_TARGET_AVX2_BMI) marks a loop built for SSE2 (AVX2, AVX2 with POPCNT,
// BMI1 and BMI2); it aligns the stack for its spills itself, since 32-bit
// Windows callers guarantee only 4 bytes.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QZ_X86 1
#if defined(__i386__)
#define QZ_TARGET_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#define QZ_TARGET_AVX2 __attribute__((target("avx2"), force_align_arg_pointer))
#define QZ_TARGET_AVX2_BMI __attribute__((target("avx2,popcnt,bmi,bmi2"), force_align_arg_pointer))
#define QZ_TARGET_CLMUL __attribute__((target("pclmul,sse4.1"), force_align_arg_pointer))
#else
#define QZ_TARGET_SSE2 __attribute__((target("sse2")))
#define QZ_TARGET_AVX2 __attribute__((target("avx2")))
#define QZ_TARGET_AVX2_BMI __attribute__((target("avx2,popcnt,bmi,bmi2")))
#define QZ_TARGET_CLMUL __attribute__((target("pclmul,sse4.1")))
#endif
// The small helpers such loops inline: the instruction set alone.
#define QZ_SSE2_HELPER __attribute__((target("sse2")))
#define QZ_AVX2_HELPER __attribute__((target("avx2")))
#define QZ_AVX2_BMI_HELPER __attribute__((target("avx2,popcnt,bmi,bmi2")))
#endif

namespace qz {

#ifdef QZ_X86
// 0 none, 1 SSE2, 2 AVX2 as well.
inline int CpuVectorLevel() {
  static const int level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") != 0) return 2;
    return __builtin_cpu_supports("sse2") != 0 ? 1 : 0;
  }();
  return level;
}

// Whether the CPU has AVX2 with POPCNT, BMI1 and BMI2 (the loops marked
// QZ_TARGET_AVX2_BMI count and clear mask bits with them).
inline bool CpuHasAvx2Bmi() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0 &&
           __builtin_cpu_supports("bmi") != 0 && __builtin_cpu_supports("bmi2") != 0;
  }();
  return has;
}

// Whether the CPU multiplies carry-less (PCLMULQDQ, with SSE4.1): the
// table checksums fold sixteen bytes a step with it (QZ_TARGET_CLMUL).
inline bool CpuHasClmul() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0 && __builtin_cpu_supports("sse4.1") != 0;
  }();
  return has;
}
#endif

}  // namespace qz
