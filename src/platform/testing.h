// Test-only platform services: loading the built library by file name and
// looking its routines up, and running a program as a child process.
// Built into a library of its own that only the tests link.
#pragma once

namespace qz::platform::testing {

// Loads a shared library by path; null on failure.
void *LoadLibraryFile(const char *path);
void FreeLibraryFile(void *library);
// Address of an exported routine by name; null when absent.
void *FindExportByName(void *library, const char *name);
// Address by export ordinal (Windows only; null elsewhere).
void *FindExportByOrdinal(void *library, int ordinal);

}  // namespace qz::platform::testing
