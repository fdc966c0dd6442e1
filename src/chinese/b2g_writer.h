// The in-place output writer shared by the two GB/Big5 string
// conversions. Each conversion writes exactly as many bytes as it reads,
// so the two bytes the writer last overwrote are the source bytes just
// before the character being converted.
#pragma once

extern unsigned char *ConvCursor;
// Older then newer of the last two source bytes overwritten.
extern unsigned char ConvHistory[2];

// Starts a string conversion at start, with an empty history.
void Conv_StartWriter(unsigned char *start);
// Moves the history on by the byte at ConvCursor, writes the low 8 bits
// of byte there and advances the cursor.
void Conv_PutByte(int byte);
