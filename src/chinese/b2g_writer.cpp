/*
 * Rewrites text in place through a shared cursor that Conv_StartWriter must set first.
 */
#include "chinese/b2g_writer.h"

unsigned char *ConvCursor = nullptr;
unsigned char ConvHistory[2] = {0, 0};

void Conv_StartWriter(unsigned char *start) {
  ConvCursor = start;
  ConvHistory[0] = 0;
  ConvHistory[1] = 0;
}

void Conv_PutByte(int byte) {
  ConvHistory[0] = ConvHistory[1];
  // Read before the store below destroys the source byte.
  ConvHistory[1] = *ConvCursor;
  *ConvCursor = static_cast<unsigned char>(byte & 0xFF);
  ++ConvCursor;
}
