// The platform layer: the few system services the library needs, named for
// what they do. src/platform/win32 implements them with the real Win32
// calls; src/platform/posix with the project's own code. Nothing outside
// src/platform includes a system header.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace qz::platform {

// ---- Text --------------------------------------------------------------

// Length of a zero-terminated string (lstrlenA); 0 for a null pointer.
int StringLength(const char *s);

// Formatted printing of ints and strings (%d, %s, %02d, ...) into out,
// which holds size bytes; the result is always zero-terminated and never
// longer than size - 1 characters. Returns the number of characters
// written. On Windows this is wsprintfA, which never produces more than
// 1024 characters.
int FormatString(char *out, int size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// ---- Settings files, path search, files, messages -----------------------

// ---- Shared read-only file mappings -------------------------------------

// ---- Code pages -----------------------------------------------------------

// ---- Memory -----------------------------------------------------------------

}  // namespace qz::platform
