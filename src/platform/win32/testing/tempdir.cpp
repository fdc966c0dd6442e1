#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/testing.h"

namespace qz::platform::testing {

bool MakeTemporaryDirectory(const char *prefix, char *path, int size) {
  char base[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, base);
  if (n == 0 || n >= MAX_PATH) return false;
  // A name from the process id and a counter, tried until one is new.
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    char name[MAX_PATH];
    int len = std::snprintf(name, sizeof name, "%s%s%lu-%u", base, prefix,
                            static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    if (len <= 0 || len >= size || len >= MAX_PATH) return false;
    if (CreateDirectoryA(name, nullptr)) {
      std::snprintf(path, static_cast<std::size_t>(size), "%s", name);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

}  // namespace qz::platform::testing

namespace qz::platform::testing {

// Windows has no FIFOs in its file system.
bool MakeFifo(const char *) { return false; }

}  // namespace qz::platform::testing

namespace qz::platform::testing {

std::FILE *OpenMemoryFile(const void *, std::size_t) { return nullptr; }

}  // namespace qz::platform::testing
