// Pieces both platform layers share: reading a file to its end within a
// limit, and the list of paths already reported as passed over.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qz::platform::shared {

// Reads through read(buffer, room) -> bytes read (0 at the end, -1 on an
// error) to the end of the file, not to the size seen at the start, since
// the file may change meanwhile; expected is that size. One byte past the
// limit tells a file that is or grew too large.
template <typename Read>
FileReadResult ReadToEnd(std::size_t expected, std::size_t limit, std::vector<unsigned char> *bytes,
                         Read read) {
  if (expected > limit) return FileReadResult::kTooLarge;
  bytes->resize(expected + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes->size()) {
      if (got > limit) return FileReadResult::kTooLarge;
      std::size_t grown = 2 * got;
      bytes->resize(grown > limit + 1 ? limit + 1 : grown);
    }
    long n = read(bytes->data() + got, bytes->size() - got);
    if (n < 0) return FileReadResult::kFailed;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes->resize(got);
  return FileReadResult::kRead;
}

// The text of a message about path, or empty when that path was reported
// already (at most 64 paths are remembered). The callers are the table
// searches of the fixed routines, which their callers serialise.
inline std::string SkippedFileMessage(const char *path, const char *why) {
  static std::vector<std::string> reported;
  std::string name = path == nullptr ? std::string() : std::string(path);
  for (const std::string &seen : reported)
    if (seen == name) return {};
  if (reported.size() < 64) reported.push_back(name);
  return "passed over '" + name + "': " + (why == nullptr ? "unusable" : why);
}

}  // namespace qz::platform::shared
