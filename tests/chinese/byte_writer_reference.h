// The GB/Big5 in-place walk written the slow way: one byte at a time through
// Conv_PutByte and its history, each character's new code asked of code
// (the same callback the walk takes). The walk's tests compare with it.
#ifndef QZ_TESTS_CHINESE_BYTE_WRITER_REFERENCE_H
#define QZ_TESTS_CHINESE_BYTE_WRITER_REFERENCE_H

#include <cstdint>

#include "chinese/b2g_writer.h"

namespace qz_test_chinese {

// Rewrites [begin, end) in place; a lone lead before a zero at end stays.
template <typename Code>
void WriteByteByByte(unsigned char *begin, unsigned char *end, Code code) {
  qz::InPlaceWriter w{begin, {0, 0}};
  while (w.cursor < end) {
    const unsigned char b = *w.cursor;
    if (b < 0xA1) {
      qz::Conv_PutByte(w, b);
      continue;
    }
    if (w.cursor + 1 == end && *end == 0) break;
    const std::uint16_t c = code(w.cursor, end, b, w.cursor[1], w.history[0], w.history[1]);
    qz::Conv_PutByte(w, c >> 8);
    qz::Conv_PutByte(w, c & 0xFF);
  }
}

}  // namespace qz_test_chinese

#endif
