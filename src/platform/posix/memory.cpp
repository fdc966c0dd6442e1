#include <cstdint>

#include "platform/platform.h"

namespace qz::platform {

// Probing pages (reading /proc/self/maps, catching SIGSEGV, writing through
// a system call) is either racy or unsafe in a library, so only what can be
// told from the pointer itself is checked; the rest is the caller's
// contract.
bool IsAreaWritable(void *p, std::size_t size) {
  if (p == nullptr) return false;
  auto start = reinterpret_cast<std::uintptr_t>(p);
  return size == 0 || start + (size - 1) >= start;
}

}  // namespace qz::platform
