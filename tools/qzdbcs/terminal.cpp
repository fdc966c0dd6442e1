#include "terminal.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#endif

namespace qzdbcs {

bool StandardOutputIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  // What descriptor 1 is open on, as the process's descriptor table names
  // it: a terminal is a pseudo-terminal, a virtual console or the console.
  std::error_code ec;
  const std::string target = std::filesystem::read_symlink("/proc/self/fd/1", ec).string();
  if (ec) return false;
  return target.starts_with("/dev/pts/") || target.starts_with("/dev/tty") ||
         target == "/dev/console";
#endif
}

}  // namespace qzdbcs
