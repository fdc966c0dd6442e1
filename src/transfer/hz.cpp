// HZ decoding: GB 2312 text carried in 7 bits between "~{" and "~}" back
// to 8-bit EUC form, or to Big5 when Big5 is the current coding.
//
// Inside a run every character is two bytes with bit 7 cleared; the
// decoders set it again. Neither decoder reads or writes past its stated
// areas: a byte left alone at the end of the input in GB mode (half a
// character) is written as it stands, never paired with the byte after
// the input.
#include <cstddef>

#include "core/coding.h"
#include "core/seven_bit_runs.h"
#include "transfer/hz_decode.h"
#include "platform/platform.h"
#include "qzdbcs32.h"

namespace qz {
namespace {

using HzTilde = RunStops<'~', '~', false>;

// Conv_HZ_To_Internal_Str over the steps of one loop (core/seven_bit_runs.h):
// ASCII mode copies up to the next "~", GB mode writes pairs up to one that
// begins with "~"; each "~" is then read as the byte loop always read it.
template <class Runs>
int HzToInternal(unsigned char *src, unsigned char *dst, int len) {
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
    if (!gb_mode) {
      const auto plain = static_cast<int>(
          Runs::template Plain<HzTilde>(src + n, dst + out, static_cast<std::size_t>(len - n)));
      n += plain;
      out += plain;
      if (n == len) break;
      const unsigned char c = src[n];  // "~"
      if (n < len - 1) {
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
    const auto pairs = static_cast<int>(Runs::template Pairs<HzTilde, true>(
        src + n, dst + out, static_cast<std::size_t>(len - n) & ~std::size_t{1}));
    if (pairs > 0) pair_decoded = true;
    n += pairs;
    out += pairs;
    if (n == len) break;
    const unsigned char c = src[n];
    if (n == len - 1) {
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

#ifdef QZ_X86
QZ_TARGET_SSE2 __attribute__((flatten)) int HzToInternalSse2(unsigned char *src, unsigned char *dst, int len) {
  return HzToInternal<Sse2Runs>(src, dst, len);
}
QZ_TARGET_AVX2 __attribute__((flatten)) int HzToInternalAvx2(unsigned char *src, unsigned char *dst, int len) {
  return HzToInternal<Avx2Runs>(src, dst, len);
}
#endif

}  // namespace

int HzToInternalUsing(RunLoop loop, unsigned char *src, unsigned char *dst, int len) {
#ifdef QZ_X86
  if (loop == RunLoop::kAvx2) return HzToInternalAvx2(src, dst, len);
  if (loop == RunLoop::kSse2) return HzToInternalSse2(src, dst, len);
#endif
  (void)loop;
  return HzToInternal<ByteRuns>(src, dst, len);
}

}  // namespace qz

using namespace qz;

extern "C" {

// Decodes in place or into a separate area; the output never gets ahead
// of the input. The Big5 conversion at the end covers the output from the
// first "~{" to the last "~}": text before the first run, after the last
// closed run, and a run never closed stay GB (when no run is closed at all
// nothing is converted).
int Conv_HZ_To_Internal_Str(unsigned char *src, unsigned char *dst, int len) {
  return qz::HzToInternalUsing(qz::FastestRunLoop(), src, dst, len);
}

// Decodes into a separate area of len + 2 bytes. Besides "~{" and "~}" it
// takes the reversed opening pair "{~", a lone "}" (with the byte after it)
// as a close, 8-bit GB inside a run, and stops at a zero byte, at a full
// output or at an output position the platform reports as not writable.
int Conv_HZ_To_GB_Str(unsigned char *src, unsigned char *dst, int len, int keep) {
  if (len <= 0) {
    if (qz::platform::IsAreaWritable(dst, 1)) dst[0] = 0;
    return 0;
  }
  int n = 0;
  int out = 0;
  bool gb_mode = false;
  bool eight_bit = false;  // set once a byte above 0xA0 starts a character in this run
  // The output goes no further than len + 2 bytes: when all of them can be
  // written, the two bytes of each step can be.
  const bool area_writable =
      qz::platform::IsAreaWritable(dst, static_cast<std::size_t>(len) + 2);
  while (n < len) {
    const unsigned char c = src[n];
    if (out >= len || c == 0) break;
    if (!area_writable && !qz::platform::IsAreaWritable(dst + out, 2)) break;
    const bool two_left = n < len - 1;
    // A "~" after "}" before a line end (or the zero byte) is dropped alone.
    if (c == '~' && n > 0 && src[n - 1] == '}' && two_left &&
        (src[n + 1] == '\n' || src[n + 1] == '\r' || src[n + 1] == 0)) {
      if (keep) dst[out++] = '~';
      ++n;
      continue;
    }
    if (!gb_mode) {
      if (two_left && ((c == '~' && src[n + 1] == '{') || (c == '{' && src[n + 1] == '~'))) {
        gb_mode = true;
        eight_bit = false;
        if (keep) {
          dst[out++] = '~';
          dst[out++] = '{';
        }
        n += 2;
        continue;
      }
      dst[out++] = c;
      ++n;
      continue;
    }
    if (c == '}' || (c == '~' && two_left && src[n + 1] == '}')) {
      gb_mode = false;
      if (keep) {
        dst[out++] = '~';
        dst[out++] = '}';
      }
      n += two_left ? 2 : 1;
      continue;
    }
    if (c > 0xA0) eight_bit = true;
    if ((eight_bit && c <= 0xA0) || !two_left) {
      // A single byte of 8-bit text, or half a character at the end of the
      // input (a final "~" thus never closes the run).
      dst[out++] = c;
      ++n;
      continue;
    }
    int lead = c | 0x80;
    int trail = src[n + 1] | 0x80;
    if (CurrentDBCoding == DBCODE_BIG5) Conv_GB_To_Big5_Char(&lead, &trail);
    dst[out++] = static_cast<unsigned char>(lead);
    dst[out++] = static_cast<unsigned char>(trail);
    n += 2;
  }
  if (qz::platform::IsAreaWritable(dst + out, 1)) dst[out] = 0;
  return out;
}

}  // extern "C"
