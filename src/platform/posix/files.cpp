// Files opened for reading; paths written the Windows way are translated.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/posix/paths.h"

namespace qz::platform {

std::FILE *OpenFileForReading(const char *path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  std::FILE *file = std::fopen(posix::NativePath(path).c_str(), "rb");
  // A directory opens here but is no file to read, as on Windows.
  struct stat st {};
  if (file != nullptr && (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode))) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace qz::platform
