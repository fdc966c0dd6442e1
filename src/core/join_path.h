// Joining a directory and a file name into a path buffer, as the table
// searches do: "directory\name" (the platform layer reads the backslash as
// its own separator).
#pragma once

#include "platform/platform.h"

namespace qz {

// False, with an empty path, when the result does not fit in size bytes:
// the attempt that needed it fails instead of opening a cut path.
inline bool JoinPath(char *path, int size, const char *directory, const char *name) {
  const int needed = platform::StringLength(directory) + 1 + platform::StringLength(name);
  if (needed > size - 1) {
    if (size > 0) path[0] = 0;
    return false;
  }
  return platform::FormatString(path, size, "%s\\%s", directory, name) == needed;
}

}  // namespace qz
