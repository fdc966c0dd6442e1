// Conv_HZ_To_Internal_Str as it was before its runs were copied and
// decoded by the vector steps of core/seven_bit_runs.h, kept word for word
// (in a namespace of its own): the loop test holds the new loops to it.
// Not built into the library.
#pragma once

#include "core/coding.h"
#include "qzdbcs32.h"

namespace qz_previous {

using namespace qz;

// Decodes in place or into a separate area; the output never gets ahead
// of the input. The Big5 conversion at the end covers the output from the
// first "~{" to the last "~}": text before the first run, after the last
// closed run, and a run never closed stay GB (when no run is closed at all
// nothing is converted).
inline int Conv_HZ_To_Internal_Str(unsigned char *src, unsigned char *dst, int len) {
  if (len <= 0) {
    dst[0] = 0;
    return 0;
  }
  int n = 0;
  int out = 0;
  bool gb_mode = false;
  bool pair_decoded = false;
  int range_start = -1;
  int range_end = -1;
  while (n < len) {
    const unsigned char c = src[n];
    const bool two_left = n < len - 1;
    if (!gb_mode) {
      if (c == '~' && two_left) {
        const unsigned char d = src[n + 1];
        if (d == '~') {
          dst[out++] = '~';
          n += 2;
          continue;
        }
        if (d == '{') {
          gb_mode = true;
          if (range_start < 0) range_start = out;
          n += 2;
          continue;
        }
        if (d == '\r' || d == '\n') {
          // A line continuation: "~" CR x and "~" LF LF drop three bytes,
          // "~" LF x drops two and keeps x.
          n += (n < len - 2 && (d == '\r' || src[n + 2] == '\n')) ? 3 : 2;
          continue;
        }
      }
      dst[out++] = c;
      ++n;
      continue;
    }
    if (!two_left) {
      // Half a character at the end of the input.
      dst[out++] = c;
      ++n;
      break;
    }
    const unsigned char d = src[n + 1];
    if (c == '~' && d == '}') {
      gb_mode = false;
      range_end = out;
      n += 2;
      continue;
    }
    dst[out++] = static_cast<unsigned char>(c | 0x80);
    dst[out++] = static_cast<unsigned char>(d | 0x80);
    n += 2;
    pair_decoded = true;
  }
  dst[out] = 0;
  if (pair_decoded && CurrentDBCoding == DBCODE_BIG5 && range_start >= 0 && range_end >= 0)
    Conv_GB_To_Big5_Str(dst + range_start, dst + range_end);
  return out;
}

}  // namespace qz_previous
