// Whether the tool writes to a terminal, for output that a terminal shows
// best in UTF-8.
#pragma once

namespace qzdbcs {

// True when standard output is a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();

}  // namespace qzdbcs
