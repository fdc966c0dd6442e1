// Coding registry: the process-wide current coding and the per-coding
// parameter table. Every routine that works "in the current coding" reads
// CurrentDBCoding when it runs; nothing caches it.
#pragma once

#include "qzdbcs32.h"

namespace qz {

extern int CurrentDBCoding;

// Number of parameters per coding (DBP_CODING_ID .. DBP_CLOSE_BRACKET).
inline constexpr int DBP_COUNT = 16;

}  // namespace qz
