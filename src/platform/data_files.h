// Table files of the conversion API: where the installed ones lie, and
// reading one whole, safely.
#pragma once

#include <cstddef>
#include <string>

namespace qz::platform {

// The data directory of the installed tree that holds the library this code
// is part of, found from the library file itself (never the current
// directory): <prefix>/share/qzdbcs32 for a library in <prefix>/lib (or a
// program linked statically in <prefix>/bin) on POSIX, the directory of
// the DLL (or program) on Windows. Empty when it cannot be found.
std::string LibraryDataDirectory();

enum class FileRead { kOk, kMissing, kNotRegular, kTooLarge, kUnreadable, kNoMemory };

// Reads the regular file at path (not a directory, device or FIFO) whole,
// when it holds at most max_size bytes, into memory from std::malloc that
// the caller frees.
FileRead ReadRegularFile(const char *path, std::size_t max_size, unsigned char **data,
                         std::size_t *size);

}  // namespace qz::platform
