/*
 * String length and bounded formatting that accept null or empty buffers.
 */
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace qz::platform {

int StringLength(const char *s) {
  return s == nullptr ? 0 : static_cast<int>(std::strlen(s));
}

int FormatString(char *out, int size, const char *format, ...) {
  if (out == nullptr || size <= 0) return 0;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out, static_cast<std::size_t>(size), format, args);
  va_end(args);
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  // vsnprintf returns the untruncated length: 12 characters into a size of 8 give 7, the count
  // stored.
  return n < size ? n : size - 1;
}

}  // namespace qz::platform
