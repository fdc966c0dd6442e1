// Shared read-only file mappings: named Win32 file-mapping objects. The
// first process creates the object from the file; the others open it by
// name, so the table is in memory once for all of them.
#include <windows.h>

#include "platform/platform.h"

namespace qz::platform {

namespace {

// The size of a mapping object: the section's size, which for a mapping
// of a whole file is the file's size. NtQuerySection is reached through
// ntdll's export table; where it is missing or refuses, the view's
// committed region size is used instead.
struct SectionBasicInformation {
  PVOID base;
  ULONG attributes;
  LARGE_INTEGER size;
};
using NtQuerySectionFn = LONG(WINAPI *)(HANDLE, int, PVOID, SIZE_T, SIZE_T *);

bool SectionSize(HANDLE mapping, std::size_t *size) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  auto fn = reinterpret_cast<NtQuerySectionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQuerySection")));
  if (fn == nullptr) return false;
  SectionBasicInformation info{};
  SIZE_T got = 0;
  if (fn(mapping, 0 /* SectionBasicInformation */, &info, sizeof info, &got) < 0) return false;
  if (info.size.QuadPart <= 0 || static_cast<ULONGLONG>(info.size.QuadPart) > SIZE_MAX)
    return false;
  *size = static_cast<std::size_t>(info.size.QuadPart);
  return true;
}

}  // namespace

MappingHandle OpenNamedMapping(const char *name) {
  // Read access, plus the right to ask the section's size.
  return OpenFileMappingA(FILE_MAP_READ | SECTION_QUERY, FALSE, name);
}

MappingHandle CreateNamedMappingOfFile(const char *path, const char *name) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // Only a file on disk makes a table (not a pipe or a device).
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    ReportSkippedFile(path, "not a regular file");
    return nullptr;
  }
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, name);
  CloseHandle(file);
  return mapping;
}

const unsigned char *MapWholeView(MappingHandle mapping, std::size_t *size) {
  if (size != nullptr) *size = 0;
  if (mapping == nullptr) return nullptr;
  void *view = MapViewOfFile(static_cast<HANDLE>(mapping), FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return nullptr;
  std::size_t bytes = 0;
  if (!SectionSize(static_cast<HANDLE>(mapping), &bytes)) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(view, &info, sizeof info) == 0) {
      UnmapViewOfFile(view);
      return nullptr;
    }
    bytes = info.RegionSize;
  }
  if (size != nullptr) *size = bytes;
  return static_cast<const unsigned char *>(view);
}

void UnmapView(const unsigned char *view, std::size_t) {
  if (view != nullptr) UnmapViewOfFile(view);
}

void CloseMapping(MappingHandle mapping) {
  if (mapping != nullptr) CloseHandle(static_cast<HANDLE>(mapping));
}

}  // namespace qz::platform
