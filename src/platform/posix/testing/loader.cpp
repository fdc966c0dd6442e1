/*
 * Thin wrappers over the dynamic loader, with its handle passed around as the library pointer.
 */
#include <dlfcn.h>

#include "platform/testing.h"

namespace qz::platform::testing {

// RTLD_NOW makes unresolved functions fail here, not at their first call.
void *LoadLibraryFile(const char *path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void FreeLibraryFile(void *library) {
  if (library != nullptr) dlclose(library);
}

void *FindExportByName(void *library, const char *name) { return dlsym(library, name); }

void *FindExportByOrdinal(void *, int) { return nullptr; }

}  // namespace qz::platform::testing
