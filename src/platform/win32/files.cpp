// Files opened for reading through the C runtime, shared with other
// processes for reading and writing.
#include <share.h>
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace qz::platform {

std::FILE *OpenFileForReading(const char *path) {
  if (path == nullptr) return nullptr;
  return _fsopen(path, "rb", _SH_DENYNO);
}

}  // namespace qz::platform
