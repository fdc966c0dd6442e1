#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <cstdio>

#include "platform/tool.h"

namespace qz::platform::tool {

void SetStandardStreamsBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // Messages end in LF as on every other system (a console shows them the
  // same; a log or a test reading them gets the same bytes).
  _setmode(_fileno(stderr), _O_BINARY);
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool StandardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

// Through the C library: its binary stream hands a large block to the
// system whole.
bool WriteStandardOutput(const void *data, std::size_t size) {
  return std::fwrite(data, 1, size, stdout) == size;
}

}  // namespace qz::platform::tool
