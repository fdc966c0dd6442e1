// Files opened for reading through the C runtime, shared with other
// processes for reading and writing. Only files on disk are read: a
// directory, a device or a pipe bearing a table's name is refused.
#include <io.h>
#include <share.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/whole_file.h"

namespace qz::platform {

namespace {

// Whether the open handle is a file on disk (not a directory).
bool IsDiskFile(HANDLE handle) {
  // A directory handle can be of disk type too, so the attributes below decide that case.
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::FILE *OpenFileForReading(const char *path) {
  if (path == nullptr) return nullptr;
  std::FILE *file = _fsopen(path, "rb", _SH_DENYNO);
  if (file == nullptr) return nullptr;
  // The handle still belongs to the stream, so fclose alone releases both.
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || !IsDiskFile(handle)) {
    std::fclose(file);
    ReportSkippedFile(path, "not a regular file");
    return nullptr;
  }
  return file;
}

FileReadResult ReadRegularFile(const char *path, std::size_t limit,
                               std::vector<unsigned char> *bytes) {
  bytes->clear();
  if (path == nullptr || path[0] == '\0') return FileReadResult::kMissing;
  // CreateFileA without backup semantics cannot open a directory, which would then come back as
  // kMissing; asking for the attributes first gives kNotRegular.
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return FileReadResult::kNotRegular;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FileReadResult::kMissing;
  // The result moves on as the checks pass: kNotRegular until the handle proves to be a disk file,
  // then kFailed until ReadToEnd supplies its own.
  FileReadResult result = FileReadResult::kNotRegular;
  LARGE_INTEGER size{};
  if (IsDiskFile(file)) {
    result = FileReadResult::kFailed;
    if (GetFileSizeEx(file, &size) && static_cast<ULONGLONG>(size.QuadPart) <= SIZE_MAX)
      result = shared::ReadToEnd(static_cast<std::size_t>(size.QuadPart), limit, bytes,
                                 [file](unsigned char *to, std::size_t room) -> long {
                                   DWORD n = 0;
                                   // One call asks for at most 0x10000000 bytes, so the count fits
                                   // both a DWORD and the 32-bit long returned; a room of
                                   // 0x30000000 is cut to that.
                                   DWORD want = room > 0x10000000 ? 0x10000000 : static_cast<DWORD>(room);
                                   if (!ReadFile(file, to, want, &n, nullptr)) return -1;
                                   return static_cast<long>(n);
                                 });
  }
  CloseHandle(file);
  // A read that stops part way may leave bytes behind, so every result but kRead empties the
  // vector.
  if (result != FileReadResult::kRead) bytes->clear();
  return result;
}

// Only a directory counts here; a missing path or a failed query gives false.
bool IsSpecialFile(const char *path) {
  if (path == nullptr || path[0] == '\0') return false;
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace qz::platform
