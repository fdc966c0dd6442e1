// Test-only platform services: loading the built library by file name and
// looking its routines up, and running a program as a child process.
// Built into a library of its own that only the tests link.
#pragma once

#include <cstddef>
#include <cstdio>

namespace qz::platform::testing {

// Loads a shared library by path; null on failure.
void *LoadLibraryFile(const char *path);
void FreeLibraryFile(void *library);
// Address of an exported routine by name; null when absent.
void *FindExportByName(void *library, const char *name);
// Address by export ordinal (Windows only; null elsewhere).
void *FindExportByOrdinal(void *library, int ordinal);

// Runs the program at path with the given arguments (no shell) in the
// directory workdir (null: the caller's), waits for it and returns its
// exit status; -1 when it cannot be started.
int RunProgram(const char *path, const char *const *args, int argCount, const char *workdir);

// Number of views of files whose name contains namePart that are mapped
// into this process; -1 where the platform cannot tell.
int CountMappedFileViews(const char *namePart);
// Number of open file descriptors of files whose name contains namePart;
// -1 where the platform cannot tell (Windows).
int CountOpenFileHandles(const char *namePart);

// Sets (value non-null) or removes (null) an environment variable of this
// process, as the platform's own calls see it.
void SetEnvironmentValue(const char *name, const char *value);

// Makes a new, empty directory of this process's own under the system's
// temporary directory, its name starting with prefix; writes its path
// (with forward or back slashes as the platform uses) into path, which
// holds size bytes. False when none could be made or the path does not fit.
bool MakeTemporaryDirectory(const char *prefix, char *path, int size);

// Makes a FIFO (named pipe) at path; false where the platform's file
// system has none (Windows) or it cannot be made.
bool MakeFifo(const char *path);

// A stream open for reading over size bytes at data (which must outlive
// it), without a file; null where the platform has none (Windows).
std::FILE *OpenMemoryFile(const void *data, std::size_t size);

}  // namespace qz::platform::testing
