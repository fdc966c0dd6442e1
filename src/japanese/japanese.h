// Japanese conversions: internal routines shared by the Shift-JIS/EUC
// arithmetic and the mail-form decoders.
#pragma once

#include "qzdbcs32.h"

// Full-width Shift-JIS code (first byte, second byte) of each half-width
// katakana byte 0xA1..0xDF, in byte order.
extern const unsigned char HalfKanaTable[63][2];

// Converts the half-width kana *kana, with the byte *next that follows it,
// to one EUC character: lead into *kana, trail into *next. Returns -1 when
// *kana is no half-width kana (both untouched), 0 when *next was a sound
// mark folded into the kana, 1 otherwise (*next not consumed).
int Conv_HalfKana_To_EUC_Char(int *kana, int *next);

// The loops of Conv_EUC_To_ShiftJIS_Str, which picks the fastest this CPU
// has: bytes alone, or 64-byte blocks in 16-byte (SSE2) or 32-byte (AVX2)
// vectors before the bytes of the tail.
enum class EucLoop { kBytes, kSse2, kAvx2 };

// Conv_EUC_To_ShiftJIS_Str through the given loop, so that they can be
// compared. Returns false, converting nothing, when this build or CPU lacks
// that loop.
bool EucToShiftJisStrUsing(EucLoop loop, unsigned char *start, unsigned char *end);

// Position of c in the base64 alphabet "A..Za..z0..9+/=": '=' is 64, the
// zero byte 65, and any byte outside the alphabet 0 (as 'A').
int Base64Index(char c);
