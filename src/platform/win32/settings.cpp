// Settings files and the path search, by the Win32 calls themselves.
#include <windows.h>

#include "platform/platform.h"

namespace qz::platform {

int ReadSettingsValue(const char *file, const char *section, const char *key,
                      const char *fallback, char *out, int size) {
  if (out == nullptr || size <= 0) return 0;
  DWORD n = GetPrivateProfileStringA(section, key, fallback, out, static_cast<DWORD>(size), file);
  out[n < static_cast<DWORD>(size) ? n : static_cast<DWORD>(size - 1)] = '\0';
  return static_cast<int>(n);
}

int SearchFileOnPath(const char *name, char *out, int size) {
  if (out == nullptr || size <= 0) return 0;
  out[0] = '\0';
  DWORD n = SearchPathA(nullptr, name, nullptr, static_cast<DWORD>(size), out, nullptr);
  // A result of size or more is the room a longer path would need.
  if (n == 0 || n >= static_cast<DWORD>(size)) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<int>(n);
}

}  // namespace qz::platform
