// Where the installed table files of the conversion API lie.
#pragma once

#include <string>

namespace qz::platform {

// The data directory of the installed tree that holds the library this code
// is part of, found from the library file itself (never the current
// directory): <prefix>/share/qzdbcs32 for a library in <prefix>/lib (or a
// program linked statically in <prefix>/bin) on POSIX, the directory of
// the DLL (or program) on Windows. Empty when it cannot be found.
std::string LibraryDataDirectory();

}  // namespace qz::platform
