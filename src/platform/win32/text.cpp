#include <windows.h>

#include "platform/platform.h"

namespace qz::platform {

int StringLength(const char *s) { return s == nullptr ? 0 : lstrlenA(s); }

int FormatString(char *out, int size, const char *format, ...) {
  if (out == nullptr || size <= 0) return 0;
  // wvsprintfA writes at most 1024 characters and the terminator; format
  // into a buffer of that size and copy what fits.
  char full[1025];
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(full, format, args);
  va_end(args);
  if (n < 0) n = 0;
  if (n > size - 1) n = size - 1;
  CopyMemory(out, full, static_cast<SIZE_T>(n));
  out[n] = '\0';
  return n;
}

}  // namespace qz::platform
