// Between the tool's POSIX output and input: the named temporary that a
// fatal signal must take with it.
#pragma once

namespace qz::platform::tool {

// Removes the named temporary of an unfinished OutputFile, if any; safe to
// call from a signal handler.
void RemovePendingTemporary();

}  // namespace qz::platform::tool
