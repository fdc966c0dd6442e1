#include <unistd.h>

#include "platform/tool.h"

namespace qz::platform::tool {

// POSIX streams make no difference between text and binary.
void SetStandardStreamsBinary() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

}  // namespace qz::platform::tool
