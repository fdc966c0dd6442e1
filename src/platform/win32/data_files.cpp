#include "platform/data_files.h"

#include <windows.h>

#include <cstdlib>

namespace qz::platform {

std::string LibraryDataDirectory() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&LibraryDataDirectory), &module))
    return {};
  char path[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  std::string dir(path, n);
  auto slash = dir.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

FileRead ReadRegularFile(const char *path, std::size_t max_size, unsigned char **data,
                         std::size_t *size) {
  *data = nullptr;
  *size = 0;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? FileRead::kMissing
                                                                   : FileRead::kUnreadable;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return FileRead::kNotRegular;
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length)) {
    CloseHandle(file);
    return FileRead::kUnreadable;
  }
  if (length.QuadPart < 0 || static_cast<unsigned long long>(length.QuadPart) > max_size) {
    CloseHandle(file);
    return FileRead::kTooLarge;
  }
  auto total = static_cast<std::size_t>(length.QuadPart);
  auto *buffer = static_cast<unsigned char *>(std::malloc(total == 0 ? 1 : total));
  if (buffer == nullptr) {
    CloseHandle(file);
    return FileRead::kNoMemory;
  }
  std::size_t got = 0;
  while (got < total) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(total - got > 0x10000000 ? 0x10000000 : total - got);
    if (!ReadFile(file, buffer + got, want, &n, nullptr) || n == 0) break;
    got += n;
  }
  CloseHandle(file);
  if (got != total) {
    std::free(buffer);
    return FileRead::kUnreadable;
  }
  *data = buffer;
  *size = total;
  return FileRead::kOk;
}

}  // namespace qz::platform
