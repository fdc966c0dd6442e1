// Shift-JIS <-> EUC-JP (JIS X 0208 in EUC form): the character routines,
// the byte loops of the string routines, and the choice of loop.
//
// The arithmetic of both directions is SjisToEuc and EucToSjis in
// core/codespace.h, where the relation is written down; the string loops
// apply it through the tables of shiftjis.h. A string routine runs the
// fastest vector kernel this CPU has over the blocks of the text
// (shiftjis_sse2.cpp, shiftjis_avx2.cpp), then the byte loop here over
// what is left.
#include <array>
#include <cstdint>

#include "core/codespace.h"
#include "core/cpu_vectors.h"
#include "japanese/japanese.h"
#include "japanese/shiftjis.h"

namespace qz {

namespace {

// Class of a Shift-JIS byte in the string routines.
enum : std::uint8_t { kSingle = 0, kPair = 1, kBad = 2 };
constexpr std::array<std::uint8_t, 256> MakeSjisClass() {
  std::array<std::uint8_t, 256> c{};
  for (int b = 0; b < 256; ++b)
    c[b] = IsSjisLead(b) ? kPair : b >= 0xF0 ? kBad : kSingle;
  return c;
}
constexpr std::array<std::uint8_t, 256> kSjisClass = MakeSjisClass();

// The byte loop of the EUC -> Shift-JIS conversion from p, a unit start.
void EucToSjisBytes(unsigned char *p, unsigned char *end) {
  unsigned char *const last = end - 1;  // a unit starting here takes *end
  while (p < last) {
    unsigned b = *p;
    if (b < 0x80) {
      p = SkipAscii(p + 1, last);
      continue;
    }
    if (b < 0xA1) {
      ++p;  // 0x8E included: it has no meaning of its own here
      continue;
    }
    do {
      const unsigned t = p[1];
      p[0] = kEuc.lead[b];
      p[1] = kEuc.trail[(b & 1u) * 256u + t];
      p += 2;
    } while (p < last && (b = *p) >= 0xA1);
  }
  if (p == last && *p >= 0xA1 && !LoneBeforeZero(p, end)) {
    int l = p[0], t = p[1];
    EucToSjis(l, t);
    p[0] = static_cast<unsigned char>(l);
    p[1] = static_cast<unsigned char>(t);
  }
}

// The byte loop of the Shift-JIS -> EUC conversion from p, a unit start.
void SjisToEucBytes(unsigned char *p, unsigned char *end) {
  unsigned char *const last = end - 1;  // a unit starting here takes *end
  while (p < last) {
    const unsigned b = *p;
    if (b < 0x80) {
      p = SkipAscii(p + 1, last);
      continue;
    }
    const std::uint8_t cls = kSjisClass[b];
    if (cls == kPair) {
      // A run of pairs in one loop.
      unsigned lead = b;
      do {
        const unsigned t = p[1];
        p[1] = kSjis.trail[t];
        p[0] = kSjis.lead[kSjis.odd_row[t] * 256u + lead];
        p += 2;
      } while (p < last && kSjisClass[lead = *p] == kPair);
    } else if (cls == kBad) {
      p[0] = '?';
      p[1] = '?';
      p += 2;
    } else {
      ++p;  // 0x80, 0xA0..0xDF: half-width kana stay single bytes
    }
  }
  if (p == last) {
    const unsigned b = *p;
    if (kSjisClass[b] == kPair) {
      if (!LoneBeforeZero(p, end)) PairSjisToEuc(p);
    } else if (kSjisClass[b] == kBad) {
      p[0] = '?';
      if (!LoneBeforeZero(p, end)) p[1] = '?';
    }
  }
}

// The vector kernels this CPU can run: 0 none, 1 SSE2, 2 AVX2 as well.
int CpuVectors() {
#if defined(QZ_JA_X86)
  return CpuVectorLevel();
#else
  return 0;
#endif
}

enum class Direction { kEucToSjis, kSjisToEuc };

// Whether this build and CPU have the loop for the direction.
bool HasLoop(Direction direction, StrLoop loop) {
  switch (loop) {
    case StrLoop::kBytes: return true;
    case StrLoop::kSse2: return direction == Direction::kEucToSjis && CpuVectors() >= 1;
    case StrLoop::kAvx2: return CpuVectors() >= 2;
  }
  return false;
}

StrLoop FastestLoop(Direction direction) {
  for (StrLoop loop : {StrLoop::kAvx2, StrLoop::kSse2})
    if (HasLoop(direction, loop)) return loop;
  return StrLoop::kBytes;
}

// The conversion of [start, end), end > start, through the given loop: its
// kernel over the blocks, then the byte loop.
void Convert(Direction direction, StrLoop loop, unsigned char *start, unsigned char *end) {
  unsigned char *p = start;
  if (direction == Direction::kEucToSjis) {
#if defined(QZ_JA_X86)
    if (loop == StrLoop::kAvx2) p = EucToSjisBlocksAvx2(start, end);
    if (loop == StrLoop::kSse2) p = EucToSjisBlocksSse2(start, end);
#endif
    EucToSjisBytes(p, end);
  } else {
#if defined(QZ_JA_X86)
    if (loop == StrLoop::kAvx2) p = SjisToEucBlocksAvx2(start, end);
#endif
    SjisToEucBytes(p, end);
  }
}

// The string routine through the loop: false, converting nothing, when
// there is no such loop here.
bool ConvertUsing(Direction direction, StrLoop loop, unsigned char *start, unsigned char *end) {
  if (!HasLoop(direction, loop)) return false;
  if (end > start) Convert(direction, loop, start, end);
  return true;
}

}  // namespace

bool EucToShiftJisStrUsing(StrLoop loop, unsigned char *start, unsigned char *end) {
  return ConvertUsing(Direction::kEucToSjis, loop, start, end);
}

bool ShiftJisToEucStrUsing(StrLoop loop, unsigned char *start, unsigned char *end) {
  return ConvertUsing(Direction::kSjisToEuc, loop, start, end);
}

}  // namespace qz

using namespace qz;

extern "C" {

void Conv_ShiftJIS_To_EUC_Char(int *lead, int *trail) { SjisToEuc(*lead, *trail); }

void Conv_EUC_To_ShiftJIS_Char(int *lead, int *trail) { EucToSjis(*lead, *trail); }

void Conv_ShiftJIS_To_EUC_Str(unsigned char *start, unsigned char *end) {
  ConvertUsing(Direction::kSjisToEuc, FastestLoop(Direction::kSjisToEuc), start, end);
}

void Conv_EUC_To_ShiftJIS_Str(unsigned char *start, unsigned char *end) {
  ConvertUsing(Direction::kEucToSjis, FastestLoop(Direction::kEucToSjis), start, end);
}

}  // extern "C"
