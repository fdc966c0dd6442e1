// The in-place output writer shared by the two GB/Big5 string
// conversions. Each conversion writes exactly as many bytes as it reads,
// so the two bytes the writer last overwrote are the source bytes just
// before the character being converted.
#pragma once

#include <cstdint>

#include "core/codespace.h"

namespace qz {

// The writer one byte at a time: moves the history on by the byte at the
// cursor, writes the low 8 bits of byte there and advances the cursor.
// Conv_WalkInPlace below gives what a conversion written with it gives,
// without a store for a byte that stays and with the history in locals;
// the tests hold the walk to it. Each conversion keeps its own writer, so
// conversions on two threads never write into each other's text.
struct InPlaceWriter {
  unsigned char *cursor;
  unsigned char history[2];  // older, then newer
};
inline void Conv_PutByte(InPlaceWriter &writer, int byte) {
  writer.history[0] = writer.history[1];
  writer.history[1] = *writer.cursor;
  *writer.cursor = static_cast<unsigned char>(byte & 0xFF);
  ++writer.cursor;
}

// The writer's walk over [start, end) done in place with the cursor and
// history in locals: every output byte goes where its source byte was, so
// a byte written unchanged needs no store and the history is the source
// bytes before the cursor. Bytes below 0xA1 stay as they are (runs below
// 0x80 are passed eight at a time); a pair (lead, trail) is replaced by
// the code pair_code(p, end, lead, trail, older, newer) gives. A lead byte in
// the last position takes the byte at end as its trail, unless that is
// the terminating zero: then the lone lead stays.
template <typename PairCode>
void Conv_WalkInPlace(unsigned char *start, unsigned char *end, PairCode pair_code) {
  unsigned char *p = start;
  unsigned char older = 0, newer = 0;
  while (p < end) {
    unsigned char b = *p;
    if (b < 0xA1) {
      unsigned char *q = p;
      while (end - q >= 8 && !HasHighByte8(q)) q += 8;
      if (q != p) {
        p = q;
        older = p[-2];
        newer = p[-1];
        continue;
      }
      older = newer;
      newer = b;
      ++p;
      continue;
    }
    if (p + 1 == end && *end == 0) break;
    unsigned char t = p[1];
    std::uint16_t code = pair_code(p, end, b, t, older, newer);
    p[0] = static_cast<unsigned char>(code >> 8);
    p[1] = static_cast<unsigned char>(code & 0xFF);
    older = b;
    newer = t;
    p += 2;
  }
}

}  // namespace qz
