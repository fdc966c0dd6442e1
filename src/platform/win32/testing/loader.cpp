/*
 * Thin wrappers over the Win32 loader that pass modules and exports as plain void pointers.
 */
#include <windows.h>

#include "platform/testing.h"

namespace qz::platform::testing {

void *LoadLibraryFile(const char *path) { return reinterpret_cast<void *>(LoadLibraryA(path)); }

void FreeLibraryFile(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

void *FindExportByName(void *library, const char *name) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// GetProcAddress takes an ordinal in place of the name pointer: ordinal 7 is passed as the pointer
// value 7.
void *FindExportByOrdinal(void *library, int ordinal) {
  return reinterpret_cast<void *>(GetProcAddress(
      static_cast<HMODULE>(library), reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal))));
}

}  // namespace qz::platform::testing
