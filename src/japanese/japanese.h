// Japanese conversions: internal routines shared by the Shift-JIS/EUC
// arithmetic and the mail-form decoders.
#pragma once

#include "core/seven_bit_runs.h"
#include "qzdbcs32.h"

namespace qz {

// Full-width Shift-JIS code (first byte, second byte) of each half-width
// katakana byte 0xA1..0xDF, in byte order.
extern const unsigned char HalfKanaTable[63][2];

// Converts the half-width kana *kana, with the byte *next that follows it,
// to one EUC character: lead into *kana, trail into *next. Returns -1 when
// *kana is no half-width kana (both untouched), 0 when *next was a sound
// mark folded into the kana, 1 otherwise (*next not consumed).
int Conv_HalfKana_To_EUC_Char(int *kana, int *next);

// The loops of the Shift-JIS <-> EUC string conversions, of which each
// routine picks the fastest this CPU has: bytes alone, or 64-byte blocks in
// 16-byte (SSE2, EUC -> Shift-JIS only) or 32-byte (AVX2) vectors before
// the bytes of the tail.
enum class StrLoop { kBytes, kSse2, kAvx2 };

// Conv_EUC_To_ShiftJIS_Str and Conv_ShiftJIS_To_EUC_Str through the given
// loop, so that the loops can be compared. Return false, converting
// nothing, when this build or CPU lacks that loop.
bool EucToShiftJisStrUsing(StrLoop loop, unsigned char *start, unsigned char *end);
bool ShiftJisToEucStrUsing(StrLoop loop, unsigned char *start, unsigned char *end);

// Conv_ISO2022_To_EUC_Str through the given loop (core/seven_bit_runs.h),
// so that the loops can be compared; the loop must be one this CPU has
// (HasRunLoop).
int Iso2022ToEucUsing(RunLoop loop, unsigned char *src, unsigned char *dst, int length, int brackets);

// Position of c in the base64 alphabet "A..Za..z0..9+/=": '=' is 64, the
// zero byte 65, and any byte outside the alphabet 0 (as 'A').
int Base64Index(char c);

}  // namespace qz
