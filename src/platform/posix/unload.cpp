// The shared object's destructor plays the part of process detach.
#include "core/lifetime.h"

namespace {
__attribute__((destructor)) void OnUnload() { qz::Library_ProcessDetach(); }
}  // namespace
