// Platform services for the command-line tool only (built into a library
// of their own that only the tool links).
#pragma once

namespace qz::platform::tool {

// Puts standard input and output in binary mode, so that text in any
// coding passes through unchanged (no CR LF translation, no end at ^Z).
void SetStandardStreamsBinary();

// True when standard error is a terminal (for progress reports).
bool StandardErrorIsTerminal();

// True when standard output is a terminal (text for the eye, not a pipe).
bool StandardOutputIsTerminal();

}  // namespace qz::platform::tool
