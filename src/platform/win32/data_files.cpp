/*
 * Finds the directory of the module that contains this code, or an empty string on failure.
 */
#include "platform/data_files.h"

#include <windows.h>

namespace qz::platform {

std::string LibraryDataDirectory() {
  HMODULE module = nullptr;
  // Looks the module up by an address inside it, without taking a reference that would need
  // releasing.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&LibraryDataDirectory), &module))
    return {};
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  // A truncated path returns the full buffer size, so that counts as failure.
  if (n == 0 || n >= MAX_PATH) return {};
  std::string dir(path, n);
  auto slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

}  // namespace qz::platform
