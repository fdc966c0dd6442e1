/*
 * Asks Windows whether a memory range can be written; null never can.
 */
#include <windows.h>

#include "platform/platform.h"

namespace qz::platform {

bool IsAreaWritable(void *p, std::size_t size) {
  if (p == nullptr) return false;
  return IsBadWritePtr(p, static_cast<UINT_PTR>(size)) == 0;
}

}  // namespace qz::platform
