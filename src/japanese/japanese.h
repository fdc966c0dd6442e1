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

// Position of c in the base64 alphabet "A..Za..z0..9+/=": '=' is 64, the
// zero byte 65, and any byte outside the alphabet 0 (as 'A').
int Base64Index(char c);
