// The GB-to-Big5 string conversion through the candidate index, with a
// choice of loops for the tests, which hold each to the others.
#pragma once

#include "chinese/b2g_choice.h"

namespace qz {

// Converts [start, end) in place (the byte at end read as described for
// the walk in b2g_writer.h) with the loops up to level loops: 0 one
// character a turn, 1 SSE2 blocks, 2 AVX2 blocks and the short AVX2 path,
// each where the CPU has it.
void Conv_GBToBig5Indexed(unsigned char *start, unsigned char *end, const B2GIndex *index, int loops);

}  // namespace qz
