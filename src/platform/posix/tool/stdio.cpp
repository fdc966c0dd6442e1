/*
 * Reports whether the standard streams are terminals, and writes blocks directly to standard
 * output's descriptor.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/tool.h"

namespace qz::platform::tool {

// POSIX streams make no difference between text and binary.
void SetStandardStreamsBinary() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

bool WriteStandardOutput(const void *data, std::size_t size) {
  // Text still in the stdio buffer must go out first, or it would appear after this block.
  if (std::fflush(stdout) != 0) return false;
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = write(STDOUT_FILENO, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the block; the loop continues with the rest.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace qz::platform::tool
