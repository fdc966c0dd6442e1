/*
 * Creates temporary directories and FIFOs, and opens read streams over memory.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/testing.h"

namespace qz::platform::testing {

bool MakeTemporaryDirectory(const char *prefix, char *path, int size) {
  const char *base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix +
                        "XXXXXX";
  // The size must also hold the terminating null: a 20-character path needs 21. Checking before
  // mkdtemp leaves no stray directory behind when the path does not fit.
  if (static_cast<int>(pattern.size()) >= size) return false;
  // mkdtemp overwrites the X characters in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) return false;
  std::snprintf(path, static_cast<std::size_t>(size), "%s", pattern.c_str());
  return true;
}

}  // namespace qz::platform::testing

namespace qz::platform::testing {

bool MakeFifo(const char *path) { return mkfifo(path, 0600) == 0; }

}  // namespace qz::platform::testing

namespace qz::platform::testing {

std::FILE *OpenMemoryFile(const void *data, std::size_t size) {
  return size == 0 ? nullptr : fmemopen(const_cast<void *>(data), size, "rb");
}

}  // namespace qz::platform::testing
